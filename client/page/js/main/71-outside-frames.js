/* Outside sites never load in the page's own frames: every frame of the page shares the
   platform's cookies, so a site shown in one could act as the signed-in user. The host shows
   each outside site in a view of its own that lies over the frame standing for it. The frame
   keeps its place, size and offsets, and holds the address it stands for in data-site; the page
   tells the host what to show where whenever a frame's address, geometry or panel changes. */

var outsideFramesSent_ = {};

function isPlatformAddress_(address) {
	try {
		return new URL(address).origin === new URL(window.host).origin;
	} catch (e) {
		return false;
	}
}

function windowRect_(rect) {
	return [rect.left, rect.top, rect.width, rect.height];
}

function cssSize_(frame, side) {
	return parseFloat(getComputedStyle(frame)[side]) || Number(frame.getAttribute(side)) || 0;
}

/* The part of the window a frame shows through: its own box cut by every enclosing box that
   clips what overflows it. */
function outsideFrameClip_(frame) {
	var box = frame.getBoundingClientRect();
	var left = box.left, top = box.top, right = box.right, bottom = box.bottom;
	for (var el = frame.parentElement; el && el !== document.body; el = el.parentElement) {
		var style = getComputedStyle(el);
		if (style.overflowX === "visible" && style.overflowY === "visible") {
			continue;
		}
		var cut = el.getBoundingClientRect();
		left = Math.max(left, cut.left);
		top = Math.max(top, cut.top);
		right = Math.min(right, cut.right);
		bottom = Math.min(bottom, cut.bottom);
	}
	return [left, top, Math.max(0, right - left), Math.max(0, bottom - top)];
}

/* The boxes beside the frame that lie over it, such as the white strips over its scroll bar. */
function outsideFrameStrips_(frame) {
	var box = frame.getBoundingClientRect();
	return $(frame).siblings(":visible").map(function () {
		var strip = this.getBoundingClientRect();
		var over = strip.left < box.right && strip.right > box.left && strip.top < box.bottom && strip.bottom > box.top;
		return over ? [windowRect_(strip)] : null;
	}).get();
}

/* The page's boxes are the elements its style raises over the content with a z-index: message
   and confirm boxes, the shield under them, pickers, panels opened over others. The host's views
   lie over the whole page, so it sets a view aside while one of them covers a part of it. */
var pageBoxSelector_ = null;

function pageBoxes_() {
	if (pageBoxSelector_ === null) {
		var selectors = ['[style*="z-index"]'];
		$.each(document.styleSheets, function (i, sheet) {
			var rules;
			try {
				rules = sheet.cssRules;
			} catch (e) {
				return;
			}
			$.each(rules || [], function (j, rule) {
				if (rule.style && rule.style.zIndex && rule.style.zIndex !== "auto") {
					selectors.push(rule.selectorText);
				}
			});
		});
		pageBoxSelector_ = selectors.join(",");
	}
	return $(pageBoxSelector_);
}

/* The parts of the frame's clip that boxes of the page cover; the frame's own panel is none. */
function outsideFrameCovers_(frame, clip) {
	var right = clip[0] + clip[2], bottom = clip[1] + clip[3];
	return pageBoxes_().filter(":visible").map(function () {
		if ($.contains(this, frame) || getComputedStyle(this).visibility === "hidden") {
			return null;
		}
		var box = this.getBoundingClientRect();
		var left = Math.max(box.left, clip[0]), top = Math.max(box.top, clip[1]);
		var width = Math.min(box.right, right) - left, height = Math.min(box.bottom, bottom) - top;
		return width > 0 && height > 0 ? [[left, top, width, height]] : null;
	}).get();
}

/* Tells the host about one frame; unless it is to load its address afresh, only a change. */
function tellOutsideFrame_(frame, navigate) {
	var visible = $(frame).is(":visible");
	var request = {
		frame: frame.id,
		address: frame.getAttribute("data-site") || "about:blank",
		navigate: navigate,
		visible: visible,
		scrolling: frame.getAttribute("scrolling") !== "no",
		// A frame in a hidden panel has no box, only its size: the host lays the site out at
		// that size before the panel shows, as a frame would be.
		view: visible ? windowRect_(frame.getBoundingClientRect()) : [0, 0, cssSize_(frame, "width"), cssSize_(frame, "height")],
		clip: visible ? outsideFrameClip_(frame) : [0, 0, 0, 0],
		strips: visible ? outsideFrameStrips_(frame) : []
	};
	request.covers = visible ? outsideFrameCovers_(frame, request.clip) : [];
	if (frame.hasAttribute("data-document")) {
		request.document = frame.getAttribute("data-document");
	}
	var text = JSON.stringify(request);
	var placed = JSON.stringify($.extend({}, request, { navigate: false }));
	if (!navigate && outsideFramesSent_[frame.id] === placed) {
		return;
	}
	outsideFramesSent_[frame.id] = placed;
	try {
		window.external.testfun(text, "setOutsideFrame");
	} catch (e) {
		// without the host there is nowhere to show the site
	}
}

function placeOutsideFrames_() {
	$("iframe[data-site]").each(function () {
		tellOutsideFrame_(this, false);
	});
}

/* Loads an address into a frame: the platform's pages and about:blank into the frame itself,
   everything else into the host's view over it. A frame whose last load failed shows the host's
   notice through srcdoc, which would hide every later address: a new address drops it. */
function loadFrame_(frame, address) {
	frame.removeAttribute("srcdoc");
	var outside = address !== "about:blank" && !isPlatformAddress_(address);
	if (outside || frame.hasAttribute("data-site")) {
		frame.setAttribute("data-site", outside ? address : "about:blank");
		tellOutsideFrame_(frame, true);
	}
	frame.src = outside ? "about:blank" : address;
}

/* Every way a panel or a box is shown, hidden or moved, and every change of a frame's geometry,
   changes a style or a class, or adds or removes a box: the host's views follow. */
(function () {
	if (window.MutationObserver) {
		new MutationObserver(placeOutsideFrames_).observe(document.body, {
			attributes: true, attributeFilter: ["style", "class", "scrolling"], subtree: true, childList: true
		});
	}
})();
