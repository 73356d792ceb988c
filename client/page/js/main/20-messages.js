/* Messages: the floating box beside an element, and the slots inside the forms. */

function disMsg(html, anchor, ms) {
	var box = $(".qp_msg_div");
	var target = anchor ? $(anchor) : $();
	if (html == null || html === "" || box.length === 0 || target.length === 0) {
		return;
	}
	box.html(html).css({ left: "420px", top: target.offset().top + "px" });
	if (isie89) {
		box.corner("5px");
	}
	// Each message resets the box when its own time is up, even if a later one is showing then.
	setTimeout(function () {
		box.html("").css({ left: "-200px", top: "180px" });
	}, ms == null ? 3500 : ms);
}

function showInSlots_(selector, html, ms) {
	var slots = $(selector);
	slots.html(html);
	if (isie89) {
		slots.corner("5px");
	}
	setTimeout(function () {
		$(selector).html("");
	}, ms == null ? 1500 : ms);
}

function disMsg2(html, anchor, ms) {
	showInSlots_(".qp_msg_div_2", html, ms);
}

function disMsg3(html, anchor, ms) {
	showInSlots_(".qp_msg_div_3", html, ms);
}
