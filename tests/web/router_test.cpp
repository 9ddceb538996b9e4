/*
 * Tests routing and the answers the router gives without the interface. routeFor sorts a path into
 * interface, assets or page. answerDirectly checks the Host and, for posts to the interface, the
 * Origin. It then serves the embedded page or asset files, or returns nullopt to hand the request
 * to the interface. The port kPort is never bound; it exists only to build and compare host names.
 */
#include "web/router.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "web/api_test_fixture.h"
#include "web/embedded_files.h"

namespace tallywren {
namespace {

using testing::headerOf;

// This port is only compared against Host and Origin values; nothing listens on it.
constexpr std::uint16_t kPort = 43127;
const std::string kOwnHost = "127.0.0.1:" + std::to_string(kPort);

// The final empty string fills the request's last member. It is the same for every request in
// these tests.
HttpRequest request(std::string method, std::string target, std::optional<std::string> origin = std::nullopt,
                    std::string host = kOwnHost) {
  return {std::move(method), std::move(target), std::move(host), std::move(origin), ""};
}

::testing::AssertionResult isPlainText(const std::optional<HttpAnswer>& answer, unsigned status,
                                       const std::string& text) {
  if (!answer) return ::testing::AssertionFailure() << "no answer: the request went to the interface";
  if (answer->status == status && answer->body == text + "\n" &&
      headerOf(*answer, "Content-Type") == "text/plain; charset=utf-8" &&
      headerOf(*answer, "X-Content-Type-Options") == "nosniff")
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "status " << answer->status << ", body " << answer->body;
}

::testing::AssertionResult isPage(const std::optional<HttpAnswer>& answer) {
  // ui.html must be compiled in and non-empty; otherwise an empty answer body could match an empty
  // page by accident.
  if (!answer) return ::testing::AssertionFailure() << "no answer: the request went to the interface";
  std::optional<std::string_view> page = embeddedFile("ui.html");
  if (!page || page->empty()) return ::testing::AssertionFailure() << "ui.html is not compiled in";
  if (answer->status == 200 && answer->body == *page &&
      headerOf(*answer, "Content-Type") == "text/html; charset=utf-8" &&
      headerOf(*answer, "Cache-Control") == "no-store" && headerOf(*answer, "X-Frame-Options") == "DENY")
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "status " << answer->status << ", " << answer->body.size() << " bytes";
}

// Interface paths must match exactly and with the same case. Only "/assets/" with its slash counts
// as the assets prefix. Any other path, including "/assets" and "/assetsx/y", gets the page.
TEST(RouteFor, ExactInterfacePathsThenTheImagesPrefixThenThePage) {
  struct Case {
    const char* path;
    Route route;
  };
  const Case cases[] = {
      {"/api/state", Route::interface}, {"/api/action", Route::interface},
      {"/api/state/", Route::page},     {"/api/", Route::page},
      {"/api/State", Route::page},      {"/assets/x", Route::assets},
      {"/assets/", Route::assets},      {"/assets", Route::page},
      {"/favicon.ico", Route::page},    {"/", Route::page},
      {"/assetsx/y", Route::page},
  };
  for (const Case& c : cases) EXPECT_EQ(routeFor(c.path), c.route) << c.path;
}

TEST(AnswerDirectly, ServesOnlyItsOwnHostNames) {
  const std::string port = std::to_string(kPort);
  for (const std::string& host : {"127.0.0.1:" + port, "localhost:" + port}) {
    EXPECT_FALSE(answerDirectly(request("GET", "/api/state", std::nullopt, host), kPort).has_value()) << host;
    EXPECT_TRUE(isPage(answerDirectly(request("GET", "/", std::nullopt, host), kPort))) << host;
  }
  const std::string foreign[] = {
      "",
      "127.0.0.1",
      "localhost",
      "127.0.0.1:" + std::to_string(kPort + 1),
      "localhost:80",
      "evil.example:" + port,
      "localhost.evil.example:" + port,
      "127.0.0.2:" + port,
      "[::1]:" + port,
      "127.0.0.1:" + port + "0",
  };
  for (const std::string& host : foreign) {
    for (const char* target : {"/api/state", "/api/action", "/", "/assets/pow.svg"}) {
      EXPECT_TRUE(isPlainText(answerDirectly(request("GET", target, std::nullopt, host), kPort), 403, "forbidden"))
          << host << " " << target;
    }
  }
}

// A post to the interface passes with no Origin, or with the exact http origin of an allowed host.
// The https scheme, a missing port, a trailing slash, "null" and the empty string are all refused.
TEST(AnswerDirectly, PostsToTheInterfaceNeedTheirOwnOriginOrNone) {
  const std::string port = std::to_string(kPort);
  const std::optional<std::string> allowed[] = {std::nullopt, "http://127.0.0.1:" + port, "http://localhost:" + port};
  for (const auto& origin : allowed) {
    for (const char* target : {"/api/action", "/api/state"})
      EXPECT_FALSE(answerDirectly(request("POST", target, origin), kPort).has_value())
          << origin.value_or("(none)") << " " << target;
  }
  const std::string foreign[] = {
      "https://evil.example",
      "http://127.0.0.1:" + std::to_string(kPort + 1),
      "https://127.0.0.1:" + port,
      "http://127.0.0.1",
      "http://localhost:" + port + "/",
      "null",
      "",
  };
  for (const std::string& origin : foreign) {
    EXPECT_TRUE(isPlainText(answerDirectly(request("POST", "/api/action", origin), kPort), 403, "forbidden")) << origin;
    // Reading the status from elsewhere is not refused here.
    EXPECT_FALSE(answerDirectly(request("GET", "/api/state", origin), kPort).has_value()) << origin;
  }
}

// The origin check covers only interface posts, so a foreign POST to any other path still gets the
// page.
TEST(AnswerDirectly, EveryOtherPathGetsThePage) {
  const char* targets[] = {"/",       "/index.html",  "/api/state/", "/api",
                           "/assets", "/favicon.ico", "/x?y=/z",     "/settings#a"};
  for (const char* target : targets) {
    EXPECT_TRUE(isPage(answerDirectly(request("GET", target), kPort))) << target;
    EXPECT_TRUE(isPage(answerDirectly(request("POST", target, "https://evil.example"), kPort))) << target;
  }
  // The query is not part of the path.
  EXPECT_FALSE(answerDirectly(request("GET", "/api/state?x=1"), kPort).has_value());
}

TEST(AnswerDirectly, ServesTheImagesFolderByName) {
  auto logo = answerDirectly(request("GET", "/assets/pow.svg"), kPort);
  ASSERT_TRUE(logo.has_value());
  EXPECT_EQ(logo->status, 200u);
  EXPECT_EQ(headerOf(*logo, "Content-Type"), "image/svg+xml");
  EXPECT_EQ(logo->body, embeddedFile("assets/pow.svg"));
  EXPECT_NE(logo->body.find("<svg"), std::string::npos);

  // Percent escapes in the file name are decoded before lookup, so %2E finds the same file.
  auto escaped = answerDirectly(request("GET", "/assets/pow%2Esvg"), kPort);
  ASSERT_TRUE(escaped.has_value());
  EXPECT_EQ(escaped->status, 200u);
  EXPECT_EQ(escaped->body, logo->body);

  // The query is ignored for assets as well.
  auto other = answerDirectly(request("GET", "/assets/cot.svg?v=2"), kPort);
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(other->status, 200u);
  EXPECT_EQ(other->body, embeddedFile("assets/cot.svg"));
  EXPECT_NE(other->body, logo->body);

  auto icon = answerDirectly(request("GET", "/assets/tallywren.png"), kPort);
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->status, 200u);
  EXPECT_EQ(headerOf(*icon, "Content-Type"), "image/png");
  // These are the eight bytes of the PNG signature. The length is given explicitly because the
  // literal contains control bytes.
  EXPECT_TRUE(icon->body.starts_with(std::string("\x89PNG\r\n\x1a\n", 8))) << icon->body.size() << " bytes";
}

// Only a plain file name in the assets folder, matching in case, is served. Traversal, encoded
// slashes or dots, a NUL, a subfolder, a doubled slash, an empty name, "." and non-asset files all
// get 404.
TEST(AnswerDirectly, AnythingElseUnderImagesIsNotFound) {
  const char* targets[] = {
      "/assets/ui.html",          "/assets/nothing.svg", "/assets/",
      "/assets/../ui.html",       "/%61ssets/pow.svg",   "/assets/sub/pow.svg",
      "/assets/%2e%2e%2fui.html", "/assets/pow.svg%00",  "/assets//pow.svg",
      "/assets/POW.svg",          "/assets/.",
  };
  for (const char* target : targets)
    EXPECT_TRUE(isPlainText(answerDirectly(request("GET", target), kPort), 404, "404 page not found")) << target;
}

// A malformed percent escape gets 400 on any path, including an interface path.
TEST(AnswerDirectly, BrokenEscapesAreBadRequests) {
  for (const char* target : {"/%zz", "/%", "/a%2", "/assets/%g0.svg", "/api/state%"})
    EXPECT_TRUE(isPlainText(answerDirectly(request("GET", target), kPort), 400, "bad request")) << target;
}

}  // namespace
}  // namespace tallywren
