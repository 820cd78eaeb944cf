// The request reader's string body against its share of the server's body memory.
#include "http/request_parser.hpp"

#include <gtest/gtest.h>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <string>

#include "http/body_budget.hpp"

namespace {

// A chunked body of unknown length grows in small pieces: what it holds in memory never passes
// what it reserved, and everything reserved comes back.
TEST(RequestParser, AGrowingBodyStaysWithinItsReservation) {
  const std::string request =
      "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n"
      "20\r\n" +
      std::string(32, 'a') + "\r\n20\r\n" + std::string(32, 'b') + "\r\n0\r\n\r\n";
  http::BodyBudget budget(64);
  {
    http::BodyReservation reservation(budget);
    http::RequestParser parser(1 << 16);
    parser.eager(true);
    bool body_chosen = false;
    std::string buffer;
    for (std::size_t at = 0; at < request.size() && !parser.is_done(); at += 5) {
      buffer.append(request, at, 5);
      boost::beast::error_code ec;
      buffer.erase(0, parser.put(boost::asio::buffer(buffer), ec));
      if (ec && ec != boost::beast::http::error::need_more) FAIL() << ec.message();
      if (parser.is_header_done() && !body_chosen) {
        parser.BodyToString(1 << 20, reservation);
        body_chosen = true;
      }
      EXPECT_LE(parser.body.capacity(), std::max<std::size_t>(reservation.size(), std::string().capacity()));
    }
    ASSERT_TRUE(parser.is_done());
    EXPECT_EQ(parser.body, std::string(32, 'a') + std::string(32, 'b'));
    EXPECT_LE(reservation.size(), 64u);
  }
  EXPECT_EQ(budget.used(), 0u);
}

}  // namespace
