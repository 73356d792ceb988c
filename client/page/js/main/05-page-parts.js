/* Parts of the page that the home panel does not use, left out of its start and loaded the first
   time a panel needs them: the charts of the welcome page, the date pickers with the jQuery UI
   widgets they and the saved-address search are built on, and the account centre (its markup and
   its own scripts; the lists' machinery, its entry and the terminal catalogue its filters use stay
   in the main script). A part's style sheets come first, then its scripts in their order; the
   part's steps (partStep) set up the markup it brought, then what waits for the part runs, once
   they are all there (or have failed: then it finds its library missing, as the page without the
   part would). */
var pageParts_ = {
	charts: { styles: [], scripts: ["res:/JS/#280"] },
	pickers: {
		styles: ["res:/CSS/#190", "res:/CSS/#165", "res:/CSS/#277"],
		scripts: ["res:/JS/#184", "res:/JS/#180", "res:/JS/#166", "res:/JS/#279", "res:/JS/#278"]
	},
	account: { styles: [], scripts: ["res:/JS/#281"] }
};

function runGuarded_(step) {
	try {
		step();
	} catch (e) {
		// One failed set-up must not keep the others from running.
		if (window.console) {
			console.error(e);
		}
	}
}

/* A set-up step of the markup a part brings, in the order the steps are given: it runs when the
   part has come in, or at once if it is already there. */
function partStep(name, step) {
	var part = pageParts_[name];
	if (part.loaded) {
		runGuarded_(step);
		return;
	}
	part.steps = part.steps || [];
	part.steps.push(step);
}

/* Called by a part's markup script: adds the markup at the end of the element with that id, with
   the handlers the start-up gives the page's own markup. */
function addPartMarkup_(id, markup) {
	var holder = document.createElement("template");
	holder.innerHTML = markup;
	var added = $.makeArray(holder.content.children);
	document.getElementById(id).appendChild(holder.content);
	bindPageMarkup_(added);
}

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
			(part.steps || []).splice(0).forEach(runGuarded_);
			part.waiting.splice(0).forEach(runGuarded_);
		};
		document.body.appendChild(script);
	});
}
