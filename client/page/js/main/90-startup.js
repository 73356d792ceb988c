/* Start-up: runs once the document is ready. The steps of this file belong to the page frame;
   the other subsystems add theirs with startupStep (ranks in 00-globals.js). */

function initCitys_() {
	startupSteps_.forEach(function (entry) {
		runGuarded_(entry.step);
	});
}

startupStep(10, function () {
	$(".about_content_div").show();
});

startupStep(80, function () {
	try {
		window.external.testfun("", "getLoginId");
		window.external.testfun("", "getZjhautologin");
	} catch (e) {
		// Opened without the host: nothing is remembered between runs.
	}
});

startupStep(90, function () {
	setTimeout(function () {
		try {
			toIframe(document.getElementById("a_content_htm"), "home_content_ul");
		} catch (e) {
			// The home panel is already showing from the page's own markup.
		}
	}, 300);
});

/* What every control of the page's markup gets: at start, and in the markup a page part brings
   (05-page-parts.js) as it comes in. */
function inMarkup_(root, selector) {
	return $(root).find(selector).addBack(selector);
}

function trackClicks_(root) {
	inMarkup_(root, "[data-track]").on("click", function () {
		if (typeof baidutj === "function") {
			baidutj("导航", "点击", $(this).attr("data-track"), "");
		}
	});
}

function emulateOldEngine_(root) {
	if (!isie89) {
		return;
	}
	inMarkup_(root, ".query_div, .btn_red_div, .gangzafei_div_, .order_div_, .qp_msg_div, .div_text, .qp_confirm_div, " +
		".qp_confirm_bottom_div, .left_query_button_div, .reriz_btn_div").corner("3px");
	if ("placeholder" in document.createElement("input")) {
		return;
	}
	inMarkup_(root, "input[placeholder], textarea[placeholder]").each(function () {
		var field = $(this);
		var text = field.attr("placeholder");
		var showText = function () {
			if (field.val() === "") {
				field.val(text).addClass("placeholder");
			}
		};
		field.on("focus", function () {
			if (field.hasClass("placeholder")) {
				field.val("").removeClass("placeholder");
			}
		}).on("blur", showText);
		field.closest("form").on("submit", function () {
			if (field.hasClass("placeholder")) {
				field.val("").removeClass("placeholder");
			}
		});
		showText();
	});
}

function bindPageMarkup_(root) {
	trackClicks_(root);
	emulateOldEngine_(root);
}

startupStep(100, function () {
	trackClicks_(document);
});

startupStep(110, function () {
	emulateOldEngine_(document);
});

$(document).ready(initCitys_);
