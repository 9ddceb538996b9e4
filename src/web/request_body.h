// A request's body read into a string a window at a time, the way the
// server reads it: never past kBodyLimit.
#pragma once

#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <cstddef>
#include <string>

namespace tallywren {

using BodyParser = boost::beast::http::request_parser<boost::beast::http::buffer_body>;

// Grows `body` by up to `chunk` bytes, never past kBodyLimit, and lets the
// parser write its next bytes of body there.
void openBodyWindow(BodyParser& parser, std::string& body, std::size_t chunk);

// After the parser has written: cuts `body` back to what it holds.
void keepBodyRead(BodyParser& parser, std::string& body);

}  // namespace tallywren
