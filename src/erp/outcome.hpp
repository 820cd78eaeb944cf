#pragma once
// How the ERP's answers to the two data operations read.
#include <string>

#include "erp/erp.hpp"

namespace erp {

// synMaterial: "success" "0" fails with "message"; any other text value succeeds; without a
// text "success" (or without a return at all) the whole reply body is the failure.
Outcome MaterialOutcome(const std::string& ret, const std::string& body);

// importBill: "status" the text "0" succeeds; any other status fails with the first error
// message of the first bill error when that is a text, else the return. Without "status", or
// with an empty return, the call fails with the whole body (or a short text when that is
// empty). The return goes on standard output, a body without status on standard error.
Outcome BillOutcome(const std::string& ret, const std::string& body);

}  // namespace erp
