/* The outside sites of the port tools. Their addresses (scheme, host and port) and the
   platform's two account ids at the tracking service are build settings; the pages used on
   each site are fixed here. */

var toolSites_ = {
	tracking: "@SITE_TRACKING@",
	hscode: "@SITE_HSCODE@",
	schedule: "@SITE_SCHEDULE@",
	trade: "@SITE_TRADE@",
	credit: "@SITE_CREDIT@",
	parcel: "@SITE_PARCEL@",
	violation: "@SITE_VIOLATION@",
	provincialViolation: "@SITE_PROVINCIAL_VIOLATION@",
	yict: "@SITE_YICT@",
	dcb: "@SITE_DCB@",
	edi: "@SITE_EDI@",
	shiptrack: "@SITE_SHIPTRACK@",
	quotes: "@SITE_QUOTES@",
	trademark: "@SITE_TRADEMARK@",
	booking: "@SITE_BOOKING@"
};

function trackingPage_(path, companyId, options) {
	return toolSites_.tracking + path + "?" + queryParam_("companyid", companyId) + "&" + options;
}

/* Each tool by its key: the site and the page it opens there. */
var toolPages_ = {
	sea: function () {
		return trackingPage_("/CargoTracking/SeaTracking", "@TRACKING_SEA_ID@", "themes=blue&showGuid=N");
	},
	terminal: function () {
		return trackingPage_("/terminal/terminaltracking", "@TRACKING_ID@", "themes=blue&border=y");
	},
	customs: function () {
		return trackingPage_("/cargoTracking/CustomsTracking", "@TRACKING_ID@", "themes=blue&border=y");
	},
	air: function () {
		return trackingPage_("/cargoTracking/AirTracking", "@TRACKING_ID@", "themes=blue&border=y");
	},
	portlinkage: function () { return toolSites_.tracking + "/Terminal/PortLinkage"; },
	hscode: function () { return toolSites_.hscode + "/api/tools/hscode.html"; },
	schedule: function () { return toolSites_.schedule + "/#!/routes"; },
	trade: function () { return toolSites_.trade + "/wmsw/"; },
	credit: function () { return toolSites_.credit + "/corp-query-homepage.html"; },
	parcel: function () { return toolSites_.parcel + "/frame/index.html"; },
	violation: function () { return toolSites_.violation + "/bd#&index"; },
	provincialViolation: function () { return toolSites_.provincialViolation + "/wfcx/query.jsp"; },
	// A fresh t on every opening keeps the terminal's page from coming out of a cache.
	yict: function () { return toolSites_.yict + "/pqs_revision/pages/jsp/popuPublic.jsp?t=" + Math.random(); },
	dcb: function () { return toolSites_.dcb + "/web/dcblink/container-info-public"; },
	edi: function () { return toolSites_.edi + "/hpedi/trn/login.aspx"; },
	shiptrack: function () { return toolSites_.shiptrack + "/shiptracker/shipinit.do?method=forIndex"; },
	quotes: function () { return toolSites_.quotes + "/center/forexlist.html?bank=boc#3_6"; },
	trademark: function () { return toolSites_.trademark + "/zscq/search/jsp/vBrandSearchIndex.jsp"; },
	booking: function () { return toolSites_.booking + "/CommonSearch_toSearchSo.shtml"; }
};

function toolSiteAddress(key) {
	return toolPages_.hasOwnProperty(key) ? toolPages_[key]() : "";
}

/* How the tool frame shows a site: the base, and the sites whose useful part lies elsewhere on
   their page. Negative offsets move the outside page up and left inside the clipping area. */
var toolFrameBase_ = { width: 998, height: 528, top: 0, left: 0, scrolling: "no", overflowY: "hidden", strip: false };
var toolFrameSites_ = [
	{ site: "dcb", width: 998, height: 750, top: -260, left: -212 },
	{ site: "parcel", scrolling: "yes", overflowY: "auto", strip: true },
	{ site: "quotes", width: 998, height: 980, top: -445, left: -185 },
	{ site: "booking", width: 715, height: 600, top: -115, left: 0 },
	{ site: "provincialViolation", width: 998, height: 760, top: -260, left: 0 }
];

function siteHost_(site) {
	try {
		return new URL(site).host;
	} catch (e) {
		return "";
	}
}

function toolFrameGeometry(address) {
	var geometry = $.extend({}, toolFrameBase_);
	for (var i = 0; i < toolFrameSites_.length; i++) {
		var host = siteHost_(toolSites_[toolFrameSites_[i].site]);
		if (host !== "" && String(address).indexOf(host) >= 0) {
			return $.extend(geometry, toolFrameSites_[i]);
		}
	}
	return geometry;
}
