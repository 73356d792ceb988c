/* Parts of the page that the home panel does not use, left out of its start and loaded the first
   time a panel needs them: the charts of the welcome page, and the date pickers with the jQuery UI
   widgets they and the saved-address search are built on. A part's style sheets come first, then
   its scripts in their order; what waits for the part runs once they are all there (or have
   failed: then it finds its library missing, as the page without the part would). */
var pageParts_ = {
	charts: { styles: [], scripts: ["res:/JS/#280"] },
	pickers: {
		styles: ["res:/CSS/#190", "res:/CSS/#165", "res:/CSS/#277"],
		scripts: ["res:/JS/#184", "res:/JS/#180", "res:/JS/#166", "res:/JS/#279", "res:/JS/#278"]
	}
};

function needPart(name, ready) {
	var part = pageParts_[name];
	if (part.loaded) {
		ready();
		return;
	}
	var loading = part.waiting !== undefined;
	part.waiting = part.waiting || [];
	part.waiting.push(ready);
	if (loading) {
		return;
	}
	// In the page's order of style sheets: its own first, the icon font last.
	var iconFont = $("head link[rel='stylesheet']").last().get(0);
	part.styles.forEach(function (href) {
		var sheet = document.createElement("link");
		sheet.rel = "stylesheet";
		sheet.type = "text/css";
		sheet.href = href;
		document.head.insertBefore(sheet, iconFont);
	});
	var left = part.scripts.length;
	part.scripts.forEach(function (src) {
		var script = document.createElement("script");
		script.src = src;
		// Scripts added by the page run as they come in unless told otherwise; each of these uses
		// the globals of the ones before it.
		script.async = false;
		script.onload = script.onerror = function () {
			left -= 1;
			if (left > 0) {
				return;
			}
			part.loaded = true;
			part.waiting.splice(0).forEach(function (waiting) {
				try {
					waiting();
				} catch (e) {
					if (window.console) {
						console.error(e);
					}
				}
			});
		};
		document.body.appendChild(script);
	});
}
