/* The one anchored popup of the page, on which the option and location pickers are built. It opens
   under its anchor, or above it when it would run past the bottom of the page, and is right-aligned
   with the anchor when it would run past the right edge. A click anywhere outside closes it. */
var Iput = {
	confg: null,

	get: function (id) {
		return typeof id === "string" ? document.getElementById(id) : id;
	},

	lft: function (el) {
		var left = 0;
		for (; el; el = el.offsetParent) {
			left += el.offsetLeft;
		}
		return left;
	},

	ltp: function (el) {
		var top = 0;
		for (; el; el = el.offsetParent) {
			top += el.offsetTop;
		}
		return top;
	},

	clear: function () {
		Iput.confg = {
			id: null,
			event: null,
			content: "",
			hand: "2",
			top: 0,
			left: 0,
			bodyHeight: 0,
			bodyWidth: 0,
			soll: null,
			pop: null,
			idBox: "PoPy",
			idIframe: "PoPx"
		};
	},

	stopBubble: function (event) {
		event = event || window.event;
		if (event.stopPropagation) {
			event.stopPropagation();
		} else {
			event.cancelBubble = true;
		}
	},

	show: function (config) {
		// The open popup is closed under its own configuration, so its own pop element is hidden.
		if (Iput.confg && Iput.get(Iput.confg.idIframe)) {
			Iput.colse();
		}
		Iput.clear();
		var c = Iput.confg;
		for (var field in config) {
			if (Object.prototype.hasOwnProperty.call(config, field)) {
				c[field] = config[field];
			}
		}
		if (!c.event) {
			c.event = window.event || null;
		}
		var anchor = Iput.get(c.id);
		if (!anchor) {
			return;
		}

		var frame = document.createElement("iframe");
		frame.id = c.idIframe;
		frame.src = "about:blank";
		frame.frameBorder = "0";
		frame.style.cssText = "position:absolute;border:0;width:0;height:0;";
		document.body.appendChild(frame);

		var box = document.createElement("div");
		box.id = c.idBox;
		box.style.cssText = "text-align:left;position:absolute;background:transparent;z-index:20000;width:560px;";
		document.body.appendChild(box);
		box.innerHTML = c.content;

		var pageHeight = c.bodyHeight || document.body.offsetHeight;
		var pageWidth = c.bodyWidth || document.body.offsetWidth;
		var anchorHeight = anchor.offsetHeight;
		var anchorWidth = anchor.offsetWidth;
		var scroller = c.soll ? Iput.get(c.soll) : null;
		var scrollTop = scroller ? scroller.scrollTop : 0;
		var scrollLeft = scroller ? scroller.scrollLeft : 0;

		box.style.width = frame.style.width = anchorWidth + "px";
		box.style.left = frame.style.left = "-500px";

		var top = Number(c.top) + Iput.ltp(anchor);
		var left = Number(c.left) + Iput.lft(anchor);

		// Placement waits until the content has been laid out, so its size can be measured.
		setTimeout(function () {
			var first = box.firstElementChild;
			var height = first ? first.offsetHeight : 0;
			var width = first ? first.offsetWidth : 0;
			if (height + top + anchorHeight > pageHeight) {
				top = top - height - anchorHeight;
			}
			if (width + left > pageWidth) {
				left = left - width + anchorWidth;
			}
			frame.style.top = (top - scrollTop) + "px";
			box.style.top = (top - scrollTop + anchorHeight) + "px";
			box.style.left = frame.style.left = (left - scrollLeft) + "px";
		}, 0);

		box.addEventListener("click", Iput.stopBubble);
		frame.addEventListener("click", Iput.stopBubble);
		var pop = c.pop ? Iput.get(c.pop) : null;
		if (pop) {
			pop.addEventListener("click", Iput.stopBubble);
		}
		document.addEventListener("click", Iput.hide);
	},

	colse: function () {
		var c = Iput.confg;
		if (!c) {
			return;
		}
		[c.idBox, c.idIframe].forEach(function (id) {
			var el = document.getElementById(id);
			if (el) {
				el.parentNode.removeChild(el);
			}
		});
		var pop = c.pop ? Iput.get(c.pop) : null;
		if (pop) {
			pop.removeEventListener("click", Iput.stopBubble);
			pop.style.display = "none";
		}
		document.removeEventListener("click", Iput.hide);
	},

	hide: function (event) {
		event = event || window.event;
		var c = Iput.confg;
		if (!c || !Iput.get(c.idIframe)) {
			return;
		}
		// The click that opened the popup reaches the document too; it leaves the popup open.
		var opener = c.event ? (c.event.target || c.event.srcElement) : null;
		var target = event ? (event.target || event.srcElement) : null;
		if (opener && target === opener) {
			return;
		}
		Iput.colse();
	}
};
Iput.clear();
