/* The keyboard: every control the page draws as a link or a box (an element with a click handler
   in its markup, a link without an address) is reachable by Tab in reading order and pressed by
   Enter or Space; Escape closes the topmost open box; Enter in a tool's query field runs its
   query. The markup stays as it is: the tab stops are added to it as it is drawn. */

var keyboardControls_ = "a:not([href]):not([tabindex]), [onclick]:not(input):not(textarea):not(select):not(button):not([tabindex])";

function addTabStops_(root) {
	$(root).find(keyboardControls_).addBack(keyboardControls_).attr("tabindex", "0");
}

/* The boxes Escape closes, topmost first, each with the way the page closes it. */
var escapeBoxes_ = [
	["#PoPy", function () { Iput.colse(); }],
	[".qp_confirm_div", function () { closeConfirm(); }],
	["#reriz_evaluate_ul", function () { closeEvaluate(); }],
	["#queryprice_gangzafei", function () { closegzf(); }],
	["#queryprice_neworder", function () { closeneworder(); }]
];

function closeTopmostBox_() {
	for (var i = 0; i < escapeBoxes_.length; i++) {
		if ($(escapeBoxes_[i][0]).filter(":visible").length) {
			escapeBoxes_[i][1]();
			return true;
		}
	}
	return false;
}

/* A tool's query field runs the query of the button in its own panel. */
var toolQueries_ = { usetool_content_ul_sct: "#SearchBtnId", usetool_content_ul_worldport: "#queryWorldPortBtnId" };

function onPageKey_(event) {
	var target = event.target;
	if (event.key === "Escape") {
		if (closeTopmostBox_()) {
			event.preventDefault();
		}
		return;
	}
	if (event.key === "Enter" && target.tagName === "INPUT") {
		var panel = $(target).closest(".about_content_ul").attr("id");
		if (toolQueries_.hasOwnProperty(panel)) {
			event.preventDefault();
			$(toolQueries_[panel]).get(0).click();
		}
		return;
	}
	if ((event.key === "Enter" || event.key === " ") && target.getAttribute("tabindex") === "0" &&
		!/^(INPUT|TEXTAREA|SELECT|BUTTON)$/.test(target.tagName)) {
		event.preventDefault();
		target.click();
	}
}

startupStep(105, function () {
	addTabStops_(document.body);
	new MutationObserver(function (records) {
		records.forEach(function (record) {
			$(record.addedNodes).filter(function () { return this.nodeType === 1; }).each(function () {
				addTabStops_(this);
			});
		});
	}).observe(document.body, { childList: true, subtree: true });
	document.addEventListener("keydown", onPageKey_);
});
