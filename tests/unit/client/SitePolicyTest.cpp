/*
 * Tables of addresses with the verdict SitePolicy gives when a view navigates, when a response
 * arrives and when a new window is requested. The answers turn on the address's scheme and on
 * whether its origin equals that of the client's own site. AwaitResponse from ForNavigation
 * postpones the decision to ForResponse, which also knows the frame, the view and whether it is a
 * download. Views that show outside sites have their own set of rules, judged against the site
 * they show.
 */
#include "SitePolicy.h"

#include <gtest/gtest.h>

using drayko::client::AddressForLog;
using drayko::client::OriginOf;
using drayko::client::SitePolicy;
using drayko::client::Verdict;

namespace {

// First the client's own site, whose scheme, host and port must all match, then the built-in page;
// another resource such as res:/JS/#178 is refused.
SitePolicy Policy() {
  return SitePolicy("http://127.0.0.1:8848", "res:/HTML/#104");
}

TEST(SitePolicy, OriginsCompareSchemeHostAndPort) {
  // The origin is normalised so that it can be compared as text: scheme and host in lower case,
  // path and query dropped, and the default port written out, here 80.
  EXPECT_EQ(OriginOf("HTTP://Example.COM/a?b"), "http://example.com:80");
  EXPECT_EQ(OriginOf("https://example.com:443"), "https://example.com:443");
  // Without a host there is no origin, so such addresses cannot match any site by comparison.
  EXPECT_EQ(OriginOf("file:///etc/passwd"), std::nullopt);
  EXPECT_EQ(OriginOf("res:/HTML/#104"), std::nullopt);
  EXPECT_EQ(OriginOf("not an address"), std::nullopt);
}

TEST(SitePolicy, LogLinesNeverCarryTheQuery) {
  // User data can sit in the query and the fragment, so both go, while the port and path stay to
  // make the log useful. For data: and javascript: the whole rest is content, which leaves just
  // the scheme.
  EXPECT_EQ(AddressForLog("http://a.example:81/p/q.htm?token=secret#frag"), "http://a.example:81/p/q.htm");
  EXPECT_EQ(AddressForLog("data:text/html,<script>secret</script>"), "data:");
  EXPECT_EQ(AddressForLog("javascript:alert('secret')"), "javascript:");
}

TEST(SitePolicy, Navigations) {
  const SitePolicy policy = Policy();
  const struct {
    const char* uri;
    Verdict verdict;
  } cases[] = {
      {"res:/HTML/#104", Verdict::Allow},
      {"res:///HTML/#104", Verdict::Allow},
      {"res:/JS/#178", Verdict::Refuse},
      {"about:blank", Verdict::Allow},
      {"http://127.0.0.1:8848/zs1/homepc.htm", Verdict::Allow},
      {"http://127.0.0.1:8849/zs1/homepc.htm", Verdict::AwaitResponse},
      // outside sites wait for the response, which never lets one into a frame
      {"https://tools.example/a", Verdict::AwaitResponse},
      {"http://127.0.0.2:8849/CargoTracking/SeaTracking", Verdict::AwaitResponse},
      {"file:///etc/passwd", Verdict::Refuse},
      {"data:text/html,x", Verdict::Refuse},
      {"ftp://example.com/", Verdict::Refuse},
  };
  for (const auto& c : cases) EXPECT_EQ(policy.ForNavigation(c.uri), c.verdict) << c.uri;
}

TEST(SitePolicy, Responses) {
  const SitePolicy policy = Policy();
  const struct {
    const char* uri;
    // The two flags are independent: true, true is the page's own view, true, false the top of a
    // window it opened, and mainFrame false a frame inside either of them.
    bool mainFrame;
    bool mainView;
    bool download;
    Verdict verdict;
  } cases[] = {
      // the page's view
      {"res:/HTML/#104", true, true, false, Verdict::Allow},
      {"http://127.0.0.1:8848/agree.html", true, true, false, Verdict::DesktopBrowser},
      {"http://outside.example/", true, true, false, Verdict::DesktopBrowser},
      {"file:///etc/hostname", true, true, false, Verdict::Refuse},
      {"http://127.0.0.1:8848/amd/get.order.xls", true, true, true, Verdict::Download},
      // a window it opened
      {"http://127.0.0.1:8848/agree.html", true, false, false, Verdict::Allow},
      {"http://127.0.0.1:8848/amd/get.order.xls", true, false, true, Verdict::Download},
      {"http://outside.example/", true, false, false, Verdict::DesktopBrowser},
      {"http://outside.example/file.doc", true, false, true, Verdict::DesktopBrowser},
      // frames
      {"http://127.0.0.1:8848/zs1/homepc.htm", false, true, false, Verdict::Allow},
      {"http://127.0.0.1:8848/file.xlsx", false, true, true, Verdict::Download},
      {"https://tools.example/q", false, true, false, Verdict::Refuse},
      {"https://tools.example/q.pdf", false, true, true, Verdict::Refuse},
      {"http://127.0.0.1:8848/zs1/homepc.htm", false, false, false, Verdict::Allow},
      {"http://127.0.0.2:8849/x", false, false, false, Verdict::Refuse},
      {"http://outside.example/", false, true, false, Verdict::Refuse},
      {"http://outside.example/file.doc", false, true, true, Verdict::Refuse},
      {"res:/HTML/#104", false, true, false, Verdict::Refuse},
  };
  for (const auto& c : cases) {
    // The flags go into the message because an address alone does not identify a row: agree.html
    // goes to the desktop browser from the page's view but is allowed in an opened window.
    EXPECT_EQ(policy.ForResponse(c.uri, c.mainFrame, c.mainView, c.download), c.verdict)
        << c.uri << " main frame " << c.mainFrame << " main view " << c.mainView << " download " << c.download;
  }
}

TEST(SitePolicy, NewWindows) {
  const SitePolicy policy = Policy();
  EXPECT_EQ(policy.ForNewWindow("http://127.0.0.1:8848/v2/views/register/registeragree.html"), Verdict::ClientWindow);
  // Same host and port, but https instead of http makes it another origin, so it gets no client
  // window.
  EXPECT_EQ(policy.ForNewWindow("https://127.0.0.1:8848/x"), Verdict::DesktopBrowser);
  EXPECT_EQ(policy.ForNewWindow("https://tools.example/yict"), Verdict::DesktopBrowser);
  EXPECT_EQ(policy.ForNewWindow("http://wpa.qq.example/msgrd?uin=1"), Verdict::DesktopBrowser);
  // Being allowed as a navigation is not enough here: the built-in page and about:blank pass
  // ForNavigation, yet neither may be opened as a new window.
  for (const char* uri : {"javascript:alert(1)", "file:///etc/passwd", "data:text/html,x", "res:/HTML/#104",
                          "about:blank", "mailto:a@b.example", "weird:thing"}) {
    EXPECT_EQ(policy.ForNewWindow(uri), Verdict::Refuse) << uri;
  }
}

TEST(SitePolicy, OutsideViews) {
  const SitePolicy policy = Policy();
  // The site the outside view is showing. Its origin is what counts, so /next?page=2 on the same
  // host and port remains in the view.
  const char* site = "http://127.0.0.2:8849/CargoTracking/SeaTracking";
  const struct {
    const char* uri;
    // Matters when the target is another origin: a clicked link to other.example goes to the
    // desktop browser, while the same address without a click loads in the view.
    bool linkClicked;
    Verdict verdict;
  } navigations[] = {
      {"http://127.0.0.2:8849/next?page=2", true, Verdict::Allow},
      {"http://127.0.0.2:8849/search", false, Verdict::Allow},
      {"http://other.example/", true, Verdict::DesktopBrowser},
      {"https://127.0.0.2:8849/", true, Verdict::DesktopBrowser},
      // a site's own script moves its own view only
      {"http://other.example/", false, Verdict::Allow},
      {"http://127.0.0.1:8848/api/get.user.session", false, Verdict::Allow},
      {"about:blank", true, Verdict::Allow},
      {"res:/HTML/#104", false, Verdict::Refuse},
      {"file:///etc/passwd", true, Verdict::Refuse},
      {"javascript:alert(1)", true, Verdict::Refuse},
      {"data:text/html,x", false, Verdict::Refuse},
  };
  for (const auto& c : navigations) {
    EXPECT_EQ(policy.ForOutsideNavigation(c.uri, site, c.linkClicked), c.verdict) << c.uri << " link " << c.linkClicked;
  }
  EXPECT_EQ(policy.ForOutsideNewWindow("http://other.example/", true), Verdict::DesktopBrowser);
  EXPECT_EQ(policy.ForOutsideNewWindow("http://other.example/", false), Verdict::Refuse);
  // The client's own site gets no client window when an outside view asks for it, unlike in
  // ForNewWindow.
  EXPECT_EQ(policy.ForOutsideNewWindow("http://127.0.0.1:8848/agree.html", true), Verdict::DesktopBrowser);
  EXPECT_EQ(policy.ForOutsideNewWindow("file:///etc/passwd", true), Verdict::Refuse);
  // The response rule takes no address, just two flags: with neither set the response is shown,
  // the first alone refuses it, and both together make it a download.
  EXPECT_EQ(policy.ForOutsideResponse(false, false), Verdict::Allow);
  EXPECT_EQ(policy.ForOutsideResponse(true, false), Verdict::Refuse);
  EXPECT_EQ(policy.ForOutsideResponse(true, true), Verdict::Download);
  for (const char* uri : {"about:blank", "http://127.0.0.2:8849/x", "https://a.example/"}) {
    EXPECT_TRUE(policy.OutsideViewMayShow(uri)) << uri;
  }
  // Of the about: addresses tried, about:blank may be shown but about:srcdoc may not, and an empty
  // address is refused as well.
  for (const char* uri : {"res:/HTML/#104", "about:srcdoc", "file:///etc/passwd", "javascript:x", ""}) {
    EXPECT_FALSE(policy.OutsideViewMayShow(uri)) << uri;
  }
}

}  // namespace
