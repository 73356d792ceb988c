# Build-time settings of the product. The defaults point at the local stand-in platform server.
set(DRAYKO_HOST "http://127.0.0.1:8848" CACHE STRING "Base address of the platform server (window.host)")
set(DRAYKO_WEB_DOMAIN "drayko.example" CACHE STRING "Platform web domain whose www host is put in the trusted zone")
set(DRAYKO_SERVICE_TEL "400-860-0755" CACHE STRING "Customer-service telephone number shown in the title block")
set(DRAYKO_CHAT_URL "http://127.0.0.1:8848/zs1/chat.htm" CACHE STRING "Online-chat address opened by the title block")
set(DRAYKO_ICONFONT_URL "http://127.0.0.1:8848/iconfont/iconfont.css" CACHE STRING "Icon-font style sheet of the page")
set(DRAYKO_UPDATE_URL "http://127.0.0.1:8848/update/update.ini" CACHE STRING "Address of the updater's version file")
# The bank account the recharge page names for transfers, and the share widget of the invitation
# page (its script address and the platform's account there): a deployment sets its own. The
# default script address is a loopback stand-in, so the page never reaches outside: the tests and
# the demo (scripts/demo.sh) serve a widget there, elsewhere the share buttons stay empty.
set(DRAYKO_BANK_NAME "示例银行深圳分行" CACHE STRING "Bank and branch receiving wallet recharges by transfer")
set(DRAYKO_BANK_ACCOUNT "6200 0000 0000 0000" CACHE STRING "Account number receiving wallet recharges by transfer")
set(DRAYKO_BANK_HOLDER "驰港示例有限公司" CACHE STRING "Holder of the account receiving wallet recharges")
set(DRAYKO_SHARE_SCRIPT_URL "http://127.0.0.17:8849/share.js" CACHE STRING "Script of the invitation page's share widget")
set(DRAYKO_SHARE_ACCOUNT_ID "drayko" CACHE STRING "The platform's account id at the share widget's provider")

# Outside sites of the port tools (scheme://host[:port], no path; the page appends its pages).
# The defaults are stand-ins on loopback addresses of their own, one per site, where nothing
# answers outside the tests (which serve their stand-in sites there): a deployment sets the real
# sites. Each names its port, so that no site's host is a part of another's.
set(DRAYKO_SITE_TRACKING "http://127.0.0.2:8849" CACHE STRING "Logistics tracking service: sea, terminal, customs and air tracking, port areas")
set(DRAYKO_TRACKING_SEA_ID "drayko-sea" CACHE STRING "The platform's account id (companyid) at the tracking service for its sea page")
set(DRAYKO_TRACKING_ID "drayko" CACHE STRING "The platform's account id (companyid) at the tracking service for its terminal, customs and air pages")
set(DRAYKO_SITE_HSCODE "http://127.0.0.3:8849" CACHE STRING "HS tariff-code lookup site")
set(DRAYKO_SITE_SCHEDULE "https://127.0.0.4:8849" CACHE STRING "Carriers' sailing-schedule search")
set(DRAYKO_SITE_TRADE "http://127.0.0.5:8849" CACHE STRING "Foreign-trade practice portal")
set(DRAYKO_SITE_CREDIT "http://127.0.0.6:8849" CACHE STRING "Enterprise credit information publicity system")
set(DRAYKO_SITE_PARCEL "https://127.0.0.7:8849" CACHE STRING "Express-parcel tracking site")
set(DRAYKO_SITE_VIOLATION "http://127.0.0.8:8849" CACHE STRING "Vehicle traffic-violation query site")
set(DRAYKO_SITE_PROVINCIAL_VIOLATION "http://127.0.0.9:8849" CACHE STRING "Provincial traffic-violation query site")
set(DRAYKO_SITE_YICT "http://127.0.0.10:8849" CACHE STRING "YICT container terminal's public query site (opened in the desktop browser)")
set(DRAYKO_SITE_DCB "http://127.0.0.11:8849" CACHE STRING "DCB container terminal's public container information site")
set(DRAYKO_SITE_EDI "http://127.0.0.12:8849" CACHE STRING "Port EDI service (customs trip confirmation)")
set(DRAYKO_SITE_SHIPTRACK "http://127.0.0.13:8849" CACHE STRING "Ship-positioning site")
set(DRAYKO_SITE_QUOTES "http://127.0.0.14:8849" CACHE STRING "Financial portal's foreign-exchange quotes")
set(DRAYKO_SITE_TRADEMARK "http://127.0.0.15:8849" CACHE STRING "Trademark search service")
set(DRAYKO_SITE_BOOKING "https://127.0.0.16:8443" CACHE STRING "Carrier's booking lookup (home panel)")
