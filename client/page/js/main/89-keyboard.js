/* The keyboard: every control of the page is reachable by Tab in reading order, with a visible
   focus mark, and pressed by Enter or Space; Escape closes the topmost open box; Enter in a
   tool's query field runs its query. A control is an element the page draws as a link or with a
   click handler in its markup, or one the page's scripts give a click handler through jQuery (the
   pickers' fields, tabs and close marks, the recharge amounts, the rows' links), bound on the
   element itself or on a box for the elements it holds, those drawn in it later included. The
   markup stays as it is: the tab stops are added as it is drawn and as handlers are bound. */

var keyboardControls_ = "a:not([href]), [onclick]:not(input):not(textarea):not(select):not(button)";

/* A control gets a tab stop of its own unless the browser already makes it one that it presses by
   itself (a button, a list, a link with an address, a box to tick) or the markup gives it one. A
   text field is a tab stop anyway; marking it too gives it the same focus mark and the keys. */
function makeKeyControl_(el) {
	if (el.hasAttribute("tabindex") || /^(BUTTON|SELECT|TEXTAREA)$/.test(el.tagName) ||
		(el.tagName === "A" && el.hasAttribute("href")) || (el.tagName === "INPUT" && el.type !== "text")) {
		return;
	}
	el.setAttribute("tabindex", "0");
}

function addTabStops_(root) {
	inMarkup_(root, keyboardControls_).each(function () {
		makeKeyControl_(this);
	});
}

/* Handlers bound through jQuery: jQuery calls a special event's add hook for every handler it
   binds, so the page's scripts bind as they always have. Bound before the start-up runs, as every
   handler of the page is. */
jQuery.event.special.click.add = function (handler) {
	var box = this;
	if (box.nodeType !== 1) {
		return;
	}
	if (!handler.selector) {
		makeKeyControl_(box);
		return;
	}
	var selector = handler.selector;
	var mark = function () {
		$(box).find(selector).each(function () {
			makeKeyControl_(this);
		});
	};
	mark();
	new MutationObserver(mark).observe(box, { childList: true, subtree: true });
};

/* Whether the key presses the focused element: a control made above. Space types in a field that
   takes typing. */
function pressedBy_(el, key) {
	if ((key !== "Enter" && key !== " ") || el.getAttribute("tabindex") !== "0") {
		return false;
	}
	if (el.tagName === "INPUT") {
		return key === "Enter" || el.readOnly;
	}
	return !/^(TEXTAREA|SELECT|BUTTON)$/.test(el.tagName);
}

/* The picker is drawn at the end of the page, far from its field in the tab order: while it is
   open after a key press, the focus is on a control of it, the first option of the level it shows
   when the pressed one went out of sight (the picker just opened, or moved on to the next level);
   when a key press in the picker closes it, the focus goes back to its field. */
function pickerField_() {
	return Iput.confg && Iput.confg.id ? Iput.get(Iput.confg.id) : null;
}

function focusQuietly_(el) {
	if (el && el.focus) {
		el.focus({ preventScroll: true });
	}
}

function pressControl_(el) {
	var field = pickerField_();
	var inPicker = $(el).closest("#PoPy").length > 0;
	el.click();
	var picker = document.getElementById("PoPy");
	var focused = document.activeElement;
	if (picker !== null && !(picker.contains(focused) && $(focused).is(":visible"))) {
		var controls = $(picker).find("[tabindex='0']").filter(":visible");
		focusQuietly_(controls.filter("._citys1 *").get(0) || controls.get(0));
	} else if (picker === null && inPicker) {
		focusQuietly_(field);
	}
}

/* The boxes Escape closes, topmost first, each with the way the page closes it. */
var escapeBoxes_ = [
	["#PoPy", function () {
		var field = pickerField_();
		var hadFocus = document.getElementById("PoPy").contains(document.activeElement);
		Iput.colse();
		if (hadFocus) {
			focusQuietly_(field);
		}
	}],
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
			return;
		}
	}
	if (pressedBy_(target, event.key)) {
		event.preventDefault();
		pressControl_(target);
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
