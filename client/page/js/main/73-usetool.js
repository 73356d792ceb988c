/* The tools panel: its entries, the tool frame that shows outside sites, the terminal window and
   the way back from the sub-panels. */

var toolFrameDelayMs_ = 350;

function usetoolAnchor_() {
	return document.getElementById("a_usetool_htm");
}

function preToIframe(link, address) {
	if (!address) {
		return;
	}
	var frame = document.getElementById("iframe_other");
	var geometry = toolFrameGeometry(address);
	$("#shied_other").toggle(geometry.strip);
	$(frame).attr("scrolling", geometry.scrolling).css({
		width: geometry.width + "px",
		height: geometry.height + "px",
		top: geometry.top + "px",
		left: geometry.left + "px",
		overflowX: "hidden",
		overflowY: geometry.overflowY
	});
	loadFrame_(frame, address);
	// The outside page starts loading before its panel shows.
	setTimeout(function () {
		toIframe(usetoolAnchor_(), "usetool_content_ul_other");
	}, toolFrameDelayMs_);
}

function backToUsetool(returnLink) {
	toIframe(usetoolAnchor_(), "usetool_htm");
	if (returnLink && String(returnLink.id).indexOf("usetool_return_span_other") >= 0) {
		loadFrame_(document.getElementById("iframe_other"), "about:blank");
	}
}

/* The YICT terminal's own query page wants a window of its own, as large as the screen allows. */
function openYictWindow() {
	window.open(toolSiteAddress("yict"), "yict", "height=" + screen.availHeight + ",width=" + screen.availWidth +
		",top=0,left=0,resizable=yes,scrollbars=yes,status=yes");
}

/* The tools that are panels of our own rather than outside sites. */
var usetoolPanels_ = {
	sct: "usetool_content_ul_sct",
	worldport: "usetool_content_ul_worldport",
	container: "usetool_content_ul_container"
};

/* An entry of the tools panel names its tool in data-tool: a panel of ours, the terminal window,
   or an outside site in the tool frame. */
function useTool(link) {
	var key = $(link).attr("data-tool");
	if (usetoolPanels_.hasOwnProperty(key)) {
		toIframe(usetoolAnchor_(), usetoolPanels_[key]);
	} else if (key === "yict") {
		openYictWindow();
	} else {
		// The left column's terminal entry opens its page at the top anchor ("#").
		var address = toolSiteAddress(key);
		preToIframe(link, address && address + ($(link).attr("data-anchor") || ""));
	}
}

/* The two tracking panels of the top menu load their pages with the page. */
(function () {
	var sea = document.getElementById("terminal");
	var terminal = document.getElementById("terminal2");
	if (sea) {
		loadFrame_(sea, toolSiteAddress("sea") + "#");
	}
	if (terminal) {
		loadFrame_(terminal, toolSiteAddress("terminal"));
	}
})();
