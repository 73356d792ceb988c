/* Navigation between the content panels and the top menu's highlight. */

function toIframe(anchor, panelId) {
	if (!anchor || !panelId) {
		return;
	}
	$(".menu li").removeClass("menu_selected");
	$(anchor).closest("li").addClass("menu_selected");
	$(".about_content_ul").hide();
	// The account panel shows itself only once the session check has answered.
	if (panelId !== "reriz_content_ul") {
		$("#" + panelId).show();
	}
	afterPanelShown_(panelId);
}

function afterPanelShown_(panelId) {
	switch (panelId) {
		case "reriz_content_ul":
			if (typeof toRerizPage === "function") {
				toRerizPage("front");
			}
			if (typeof getIsOnline === "function") {
				getIsOnline("reriz");
			}
			break;
		case "queryprice_content_ul":
			$(".queryprice_login").hide();
			break;
		case "usetool_content_ul_sct":
			$("#NeedSearchNumber").val("");
			$("#usetool_content_ul_sct td[id^='text_']").html("").removeAttr("title");
			$("span[id^='text_']").html("");
			break;
		case "usetool_content_ul_worldport":
			if (typeof getRerizList === "function") {
				getRerizList("usetool_content_ul_worldport", 100, 1);
			}
			break;
		default:
			break;
	}
}

/* Called back by the host with the id of a menu entry (command "setCurrentTopLi"). */
function setCurrentTopLi(entryId) {
	if (!entryId) {
		return;
	}
	$(".menu li").removeClass("menu_selected");
	$("#" + entryId).addClass("menu_selected");
}

/* Marks a menu entry the way the host expects it: the host calls setCurrentTopLi back. */
function requestCurrentTopLi(entryId) {
	try {
		window.external.testfun(entryId, "setCurrentTopLi");
	} catch (e) {
		// Without the host there is no one to answer.
	}
}

function openServiceChat() {
	window.open("@CHAT_URL@", "qqkefu",
		"height=0px,width=0px,top=100px,left=100px,toolbar=no,menubar=no,scrollbars=no, resizable=no,location=no, status=no");
}
