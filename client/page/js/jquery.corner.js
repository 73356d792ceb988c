/* Rounded corners for the old engines (versions 8 and 9), which the page asks for through
   $.fn.corner. The engines the client runs on today draw CSS border-radius, so the plug-in only
   reads the radius out of its argument ("5px", "round 3px"; 10px when none is given). */
(function ($) {
	$.fn.corner = function (options) {
		var size = /(\d+)px/.exec(String(options || ""));
		return this.css("border-radius", (size ? size[1] : "10") + "px");
	};
})(jQuery);
