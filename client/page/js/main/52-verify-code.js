/* The SMS code links of the registration and recovery forms. One countdown serves the whole
   page: while it runs, neither form can ask for another code. */

var second = 60;
var paraevent = true;

/* The forms' element ids begin with their prefix, "register" or "forgetpwd". */
function formPrefix_(element) {
	return String(element.id).split("_")[0];
}

function getVerifyCode(link) {
	var prefix = formPrefix_(link);
	var mobile = $("#" + prefix + "_vo_mobile").val();
	if (checkNull(mobile)) {
		disMsg2("手机号不为空", link, 1500);
		return;
	}
	if (!checkMobile(mobile)) {
		disMsg2("手机号格式不正确", link, 1500);
		return;
	}
	if (!paraevent) {
		return;
	}
	// Closed at once rather than at the first tick, so that a second click within that second
	// sends no second code.
	paraevent = false;
	timeoutSms(link);
	$.getJSON(window.host + "/restful/commonservice/sendSms?i=0&" + queryParam_("type", prefix) + "&" +
		queryParam_("mobile", mobile) + "&callback=?", r());
}

/* Ticks every second: the remaining seconds on a grey box, then "重发验证码" on the orange one. */
function timeoutSms(link) {
	var box = $("#" + String(link.id).replace("_a", "_div"));
	setTimeout(function tick() {
		if (second > 0) {
			box.addClass("bg_3d");
			$(link).text(second + "秒后重新获");
			paraevent = false;
			second -= 1;
			setTimeout(tick, 1000);
			return;
		}
		box.removeClass("bg_3d");
		second = 60;
		$(link).text("重发验证码");
		paraevent = true;
	}, 1000);
}
