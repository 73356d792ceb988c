/* Status notices: while the user is signed in, every change of status of the company's orders is
   told by a desktop notification within half a minute, also while the window is in the tray; a
   click brings the window up with that order's detail. The server remembers what each user has
   been told, so a change is told once, however often the client starts. Nothing is fetched
   until the user has granted notifications: what the server hands over is not told again.
   A notice also reads again what shows the order's old status: its open detail (kept where the
   user has scrolled it) or the open order list (on its page). */

var orderNoticeMs_ = 30000;

function openOrderFromNotice_(orderNo) {
	if (!$("#reriz_content_ul").is(":visible")) {
		toIframe(document.getElementById("a_reriz_htm"), "reriz_content_ul");
	}
	needPart("account", function () {
		toOrderDetail(orderNo, "myzjhorderlist");
	});
}

function refreshOpenOrder_(orderNo) {
	if (!$("#reriz_content_ul").is(":visible")) {
		return;
	}
	if (isRerizPageShown_("myzjhorderdetail")) {
		if ($("#span_detail_orderNo").text() === String(orderNo)) {
			var listKey = $("#detail_process_div").css("display") === "none" ? "myzjhaccountlist" : "myzjhorderlist";
			ajax_("orderdetail", { id: listKey, params: "?" + queryParam_("orderNo", orderNo) });
		}
	} else if (isRerizPageShown_("myzjhorderlist")) {
		getRerizList("myzjhorderlist");
	}
}

function showOrderNotice_(notice) {
	refreshOpenOrder_(notice.orderNo);

	var notification = new Notification("订单 " + (checkNull(notice.so) ? notice.orderNo : notice.so) + " " + notice.statusName);
	notification.onclick = function () {
		window.focus();
		openOrderFromNotice_(notice.orderNo);
		notification.close();
	};
}

function pollOrderNotices_() {
	if (isonline_ != 1 || typeof Notification === "undefined") {
		return;
	}
	if (Notification.permission === "default") {
		Notification.requestPermission().then(function (permission) {
			if (permission === "granted") {
				pollOrderNotices_();
			}
		});
		return;
	}
	if (Notification.permission !== "granted") {
		return;
	}
	jsonp_("/api/get.status.notices", function (reply) {
		if (reply && reply.returnCode == 1 && isonline_ == 1) {
			$.each(reply.result || [], function (i, notice) {
				showOrderNotice_(notice);
			});
		}
	});
}

setInterval(pollOrderNotices_, orderNoticeMs_);
