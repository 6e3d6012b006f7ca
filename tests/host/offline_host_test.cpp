// What keeps the window offline and starting on a full disk, below the real window: the theme
// messages that need the bridge's token, the closed page, the folder check, the private folder for
// the filter and the proxy that leads nowhere.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "core/bridge_message.hpp"
#include "host/fail_closed.hpp"
#include "host/offline_filter.hpp"
#include "host/theme.hpp"
#include "host/web_data.hpp"
#include "support/fixture.hpp"

using namespace velmora;
using namespace velmora::host;
namespace fs = std::filesystem;

namespace {

const std::string kToken(core::bridge::kTokenLength, 'c');
// Plays the bridge's part in the check. It can use kToken without capturing it because that is a
// namespace-scope constant, defined just above.
const TokenCheck kOurs = [](std::string_view presented) {
  return core::bridge::token_matches(presented, kToken);
};

// Counts direct entries only: a folder with files inside it counts as one.
std::size_t entries_in(const std::string& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

}  // namespace

// Only the top frame's bridge holds the token: a sandboxed frame posting a theme rewrites nothing.
TEST(ThemeMessages, NeedTheBridgesToken) {
  struct Case {
    const char* name;
    std::string message;
    std::optional<Theme> theme;
  };
  // A message is accepted only as the token followed directly by a known name. The padded case is
  // kTokenLength - 5 spaces plus the five letters of "light", exactly as long as a token, so
  // nothing is left over to be a theme.
  const std::vector<Case> cases = {
      {"token and light", kToken + "light", Theme::light},
      {"token and dark", kToken + "dark", Theme::dark},
      {"a theme without the token", "light", std::nullopt},
      {"another token", std::string(core::bridge::kTokenLength, 'd') + "light", std::nullopt},
      {"the token and no theme", kToken, std::nullopt},
      {"the token and another name", kToken + "blue", std::nullopt},
      {"a theme padded to a token's length", std::string(core::bridge::kTokenLength - 5, ' ') + "light",
       std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(theme_in_message(c.message, kOurs), c.theme) << c.name;
  // The same message passed with kOurs, so the refusal comes from the empty check alone: without a
  // bridge the answer is no.
  EXPECT_EQ(theme_in_message(kToken + "light", TokenCheck()), std::nullopt) << "no bridge to ask";
}

TEST(ClosedPage, SaysWhyAsTextOnly) {
  // The reason holds all five characters that matter in HTML: both angle brackets, the ampersand
  // and both kinds of quote. The search for a script tag covers the whole page, not just the
  // reason.
  const std::string page = closed_page_html("<script>alert('x')</script> & \"/var/cache\"");
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;/var/cache&quot;"),
            std::string::npos);
  EXPECT_NE(page.find("could not start safely"), std::string::npos);
}

TEST(DataFolders, WritableFolderIsMadeAndLeftEmpty) {
  test::FixtureDir dir;
  // Two levels are missing here, since the fixture starts empty, so the check has to make the
  // parent as well.
  const std::string folder = dir / "data/com.velmora.utility";
  EXPECT_TRUE(folder_takes_data(folder));
  // Whatever the check does to try the folder, it must leave nothing behind.
  EXPECT_EQ(entries_in(folder), 0u);
  struct stat st{};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(DataFolders, FolderUnderAFileIsRefusedAndTheFileKept) {
  test::FixtureDir dir;
  dir.write("cache", "a file where the folder should be");
  // The parent is a regular file, so no folder can be made under it, and the check may not clear
  // the file away to make room.
  EXPECT_FALSE(folder_takes_data(dir / "cache/com.velmora.utility"));
  EXPECT_TRUE(fs::is_regular_file(dir / "cache"));
}

TEST(FilterFolder, PrivateAndRemovedWithWhatIsInside) {
  test::FixtureDir dir;
  std::string error;
  auto folder = PrivateFolder::make(dir.path(), error);
  ASSERT_TRUE(folder) << error;
  struct stat st{};
  // Uses lstat so that a link to a directory would show up as a link and fail the next check.
  ASSERT_EQ(::lstat(folder->path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The fixture writes relative to its own root, so only the folder's last component is passed.
  // With a file inside, a plain rmdir would fail, so removal has to be recursive.
  dir.write(fs::path(folder->path()).filename().string() + "/ContentRuleList-velmora", "compiled");
  // Copied first, because the reset destroys the object that holds the path.
  const std::string path = folder->path();
  folder.reset();
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(entries_in(dir.path()), 0u);
}

TEST(FilterFolder, NoneUnderAFile) {
  test::FixtureDir dir;
  dir.write("runtime", "a file");
  std::string error;
  EXPECT_FALSE(PrivateFolder::make(dir / "runtime", error));
  EXPECT_EQ(error, "Not a directory");
}

// A request that slipped past the filter goes to this proxy: it must lead nowhere, at once.
TEST(ProxyToNowhere, IsALocalPortThatRefusesConnections) {
  const std::string& proxy = proxy_to_nowhere();
  ASSERT_EQ(proxy.rfind("http://127.0.0.1:", 0), 0u) << proxy;
  const int port = std::stoi(proxy.substr(proxy.rfind(':') + 1));
  ASSERT_GT(port, 0);
  EXPECT_EQ(proxy_to_nowhere(), proxy) << "one port for the whole run";
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_NE(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Refusal is the point, not just failure: a refused connection ends at once, while an unanswered
  // one would keep the page waiting for a timeout.
  EXPECT_EQ(errno, ECONNREFUSED);
  ::close(fd);
}
