# Build-time settings of the product. The defaults point at the local stand-in platform server.
set(DRAYKO_HOST "http://127.0.0.1:8848" CACHE STRING "Base address of the platform server (window.host)")
set(DRAYKO_WEB_DOMAIN "drayko.example" CACHE STRING "Platform web domain whose www host is put in the trusted zone")
set(DRAYKO_SERVICE_TEL "400-860-0755" CACHE STRING "Customer-service telephone number shown in the title block")
set(DRAYKO_CHAT_URL "http://127.0.0.1:8848/zs1/chat.htm" CACHE STRING "Online-chat address opened by the title block")
set(DRAYKO_ICONFONT_URL "http://127.0.0.1:8848/iconfont/iconfont.css" CACHE STRING "Icon-font style sheet of the page")
set(DRAYKO_UPDATE_URL "http://127.0.0.1:8848/update/update.ini" CACHE STRING "Address of the updater's version file")
set(DRAYKO_FRAME_SITES "" CACHE STRING "Further outside sites (scheme://host[:port], separated by ;) that the page's frames may show")
