/* The terminal query: one container's record at the SCT and CCT terminals, through the
   platform server. */

function SearchBtnId(button) {
	var number = $("#NeedSearchNumber").val();
	if (!button || number == null || number === "") {
		return;
	}
	jsonp_("/api/query.sct?" + queryParam_("i", 0) + "&" + queryParam_("ContainerNo", number), showTerminalRecord_);
}

/* Each field of the record goes into the cell text_<field> of the sub-panel, where there is one.
   The values come from the terminals' data and are put in as text: markup in them is shown, not
   run, on the page that holds window.external. A cell cuts a long value short, so its tooltip
   holds the whole. */
function showTerminalRecord_(reply) {
	if (!reply || reply.returnCode != 1 || !reply.result || typeof reply.result !== "object") {
		return;
	}
	var panel = document.getElementById("usetool_content_ul_sct");
	$.each(reply.result, function (field, value) {
		var cell = document.getElementById("text_" + field);
		if (cell && panel.contains(cell)) {
			cell.textContent = value == null ? "" : String(value);
			cell.title = cell.textContent;
		}
	});
}
