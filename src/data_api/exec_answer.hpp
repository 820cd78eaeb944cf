#pragma once
// The statement-tree executor's answer of nodes: each node as json::Write writes it, the rows of
// the top-level query nodes from the text they were read into.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data_api/exec_tree.hpp"

namespace data_api {

// The JSON array of the nodes, taking the lists' texts (freed as they are used). Throws
// json::WriteError for a NaN or infinite double anywhere in it.
std::string NodesText(const std::vector<nlohmann::json*>& nodes, std::vector<WrittenList>&& lists);

}  // namespace data_api
