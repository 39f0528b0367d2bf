/*
 * Classifies a client by searching its User-Agent for known parts. The browser is the first match
 * in a fixed order, while the platforms form a set that holds either Mobile or Desktop.
 */
#include "platform/webui/ClientInfo.h"

namespace webui {

namespace {

bool Has(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

BrowserType DetectBrowser(std::string_view ua) {
  // Order matters: Chrome's string names Safari, Opera's and Edge's name Chrome.
  if (Has(ua, "OPR/") || Has(ua, "Opera")) return BrowserType::Opera;
  if (Has(ua, "MSIE") || Has(ua, "Trident/")) return BrowserType::IE;
  if (Has(ua, "Firefox/") || Has(ua, "FxiOS/")) return BrowserType::Firefox;
  if (Has(ua, "Konqueror")) return BrowserType::Konqueror;
  // CriOS is Chrome on iOS; its string names Safari too, so this test must come first.
  if (Has(ua, "Chrome/") || Has(ua, "CriOS/") || Has(ua, "Chromium/")) return BrowserType::Chrome;
  if (Has(ua, "Safari/")) return BrowserType::Safari;
  return BrowserType::Unknown;
}

}  // namespace

ClientInfo DetectClient(std::string_view ua) {
  // The remote address and the tab id stay empty here.
  ClientInfo info;
  info.userAgent = std::string(ua);
  info.browser = DetectBrowser(ua);
  PlatformSet& p = info.platforms;
  bool iphone = Has(ua, "iPhone"), ipad = Has(ua, "iPad"), ipod = Has(ua, "iPod");
  bool android = Has(ua, "Android");
  if (iphone) p.Include(Platform::iPhone);
  if (ipad) p.Include(Platform::iPad);
  if (ipod) p.Include(Platform::iPod);
  if (iphone || ipad || ipod) p.Include(Platform::iOS);
  if (android) p.Include(Platform::Android);
  // Android tablets usually leave out "Mobile", which tells them from phones.
  bool tablet = ipad || (android && !Has(ua, "Mobile")) || Has(ua, "Tablet");
  // Tablet wins: an iPad string containing "Mobile" gives iPad, iOS, Tablet and Mobile, but not
  // Phone.
  bool phone = !tablet && (iphone || ipod || android || Has(ua, "Mobile"));
  if (tablet) p.Include(Platform::Tablet);
  if (phone) p.Include(Platform::Phone);
  if (tablet || phone)
    p.Include(Platform::Mobile);
  else
    p.Include(Platform::Desktop);
  return info;
}

}  // namespace webui
