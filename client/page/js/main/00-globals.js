/* Settings every request of the page relies on: a no-op handler for replies that are ignored,
   and cross-origin requests from the page, which is served from the program's own resources. */
function r() {
	return function () {};
}
jQuery.support.cors = true;

window.host = "@HOST@";

/* The engine versions 8 and 9 lack rounded corners and placeholders; the page emulates both there. */
function getIeVersion() {
	if (navigator.appName !== "Microsoft Internet Explorer") {
		return -1;
	}
	var match = /MSIE ([0-9]{1,}[.0-9]{0,})/.exec(navigator.userAgent);
	return match ? parseFloat(match[1]) : -1;
}
var isie = navigator.userAgent.toLowerCase().indexOf("msie") >= 0;
var isie89 = isie && (getIeVersion() === 8 || getIeVersion() === 9);

/* The start-up routine runs its steps by rank. Each subsystem's file adds its own steps, so the
   routine never needs to know them:
     10 content area       20 form token         30 port-surcharge tabs   40 address catalogues
     50 port-area picker   60 order wizard       70 terminal catalogue    80 host's stored values
     90 home selection     100 analytics         110 old-engine emulation
   The markup a page part brings later is set up by that part's steps (partStep, 05-page-parts.js). */
var startupSteps_ = [];
function startupStep(rank, step) {
	startupSteps_.push({ rank: rank, step: step });
	startupSteps_.sort(function (a, b) {
		return a.rank - b.rank;
	});
}
