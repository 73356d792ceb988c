/* The home panel: the rate-query shortcut and the tool tiles. */

function homeQuery(button) {
	if ($("#home_search_terminalCity_qp_id").val() === "") {
		disMsg("请选择起运港区", button);
		return;
	}
	if ($("#home_locationId").val() === "") {
		disMsg("请选择完整装货地址", button);
		return;
	}
	$(".home_content_ul .content_left_li input[type='text']").each(function () {
		if (this.value !== "") {
			$("#" + this.id.replace("home_", "queryprice_")).val(this.value);
		}
	});
	try {
		toIframe(document.getElementById("a_queryprice_htm"), "queryprice_content_ul");
		$(".queryprice_content_ul .query_a").click();
	} catch (e) {
		// The rate-query panel reports its own problems; the shortcut has done its part.
	}
}

/* A tool tile opens its outside site in the tools frame. The sites are settings of the port tools,
   which answer toolSiteAddress(key) with the address of one site. */
function homeTool(link) {
	if (typeof preToIframe !== "function" || typeof toolSiteAddress !== "function") {
		return;
	}
	preToIframe(link, toolSiteAddress($(link).attr("data-tool")));
}
