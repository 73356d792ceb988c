/* A new password without the old one (recovery by SMS code) and with it (the account centre's
   password change). */

/* Recovery: the server hands out a ticket for the number, the code is checked for that ticket,
   and the ticket then carries the new password. */
function forgetpwd(button) {
	var failure = newPasswordFormFailure_("forgetpwd");
	if (failure) {
		disMsg2(failure, button, 1500);
		return;
	}
	if (isSubmit) {
		return;
	}
	isSubmit = true;
	var mobile = $("#forgetpwd_vo_mobile").val();
	var code = $("#forgetpwd_vo_mobileVerifyNo").val();
	var password = $("#forgetpwd_vo_password").val();
	$.getJSON(window.host + "/v/ajaxCheckMobile?i=0&" + queryParam_("mobile", mobile) + "&" +
		queryParam_("validatecode", "") + "&callback=?", function (reply) {
		if (!reply) {
			return;
		}
		if (reply.returnCode == 0 && reply.message) {
			$("#forgetpwd_vo_uuid").val(reply.message);
			checkRecoveryCode_(button, mobile, code, password, reply.message);
			return;
		}
		// Any other answer ends the flow; one the page has no text for shows nothing.
		isSubmit = false;
		var messages = { "-2": "验证码错误", "-1": "用户不存在", "0": "修改失败" };
		if (messages.hasOwnProperty(String(reply.returnCode))) {
			disMsg2(messages[String(reply.returnCode)], button, 1500);
		}
	});
}

function checkRecoveryCode_(button, mobile, code, password, ticket) {
	$.getJSON(window.host + "/restful/regservice/checkPath?i=0&" + queryParam_("type", "forgetpwd") + "&" +
		queryParam_("mobile", mobile) + "&" + queryParam_("mobileVerifyNo", code) + "&callback=?", function (reply) {
		if (!reply) {
			return;
		}
		if (reply.returnCode != 1) {
			isSubmit = false;
			disMsg2(reply.result ? reply.result.message : "", button, 1500);
			return;
		}
		encryptWithServerKey(password, function (encrypted) {
			if (!encrypted) {
				isSubmit = false;
				return;
			}
			changeForgottenPassword_(button, mobile, encrypted, ticket);
		});
	});
}

function changeForgottenPassword_(button, mobile, encrypted, ticket) {
	$.getJSON(window.host + "/restful/regservice/modifyForgetPwd?i=0&" + queryParam_("mobile", mobile) + "&" +
		queryParam_("newpass", encrypted) + "&" + queryParam_("uuid", ticket) + "&callback=?", function (reply) {
		if (!reply) {
			return;
		}
		isSubmit = false;
		if (reply.returnCode == 0) {
			disMsg2("校验失败", button, 1500);
			return;
		}
		disMsg2("修改成功,自动登录...", button, 1500);
		setTimeout(function () {
			login2(1, mobile, encrypted, "reriz");
		}, 1000);
	});
}

/* ---- The account centre's password change ---- */

/* The passwords that passed the checks wait here for the confirm box, rather than in its
   button's markup. */
var pendingPasswordChange_ = null;

function passwordChangeOpen_() {
	return isonline_ == 1 && zjhregtype_ == "1001";
}

function setPwd(button) {
	if (!passwordChangeOpen_()) {
		return;
	}
	var field = function (name) {
		return $("#myzjhmodifypwdlist_vo_" + name).val();
	};
	var fresh = field("newPassword");
	var repeated = field("rePassword");
	var checks = [
		[checkNull(field("oldPassword")), "旧密码不为空"],
		[checkNull(fresh), "新密码不为空"],
		[!checkPwdPower(fresh, repeated), "密码强度不够，请使用数字大小写字母组合(最少6位)"],
		[!checkPwdEq(fresh, repeated), "密码不相等"]
	];
	for (var i = 0; i < checks.length; i += 1) {
		if (checks[i][0]) {
			disMsg2(checks[i][1], button, 1500);
			return;
		}
	}
	pendingPasswordChange_ = [field("oldPassword"), fresh, repeated];
	createConfirm("confirmSetPwd()");
}

/* The three passwords travel encrypted, like every other password the page sends. */
function confirmSetPwd() {
	var passwords = pendingPasswordChange_;
	if (!passwordChangeOpen_() || isSubmit || !passwords) {
		return;
	}
	pendingPasswordChange_ = null;
	isSubmit = true;
	jsonp_("/restful/commonservice/getpubkeysjsonp", function (key) {
		var encrypted = key ? passwords.map(function (password) {
			return RSAUtil.encryptWithKeyReply(key, password);
		}) : [];
		if (encrypted.length !== 3 || encrypted.indexOf("") >= 0) {
			isSubmit = false;
			closeConfirm();
			disMsg("修改密码失败,请稍后重试", $("#myzjhmodifypwdlist_a"), 1500);
			return;
		}
		var query = ["i=0", queryParam_("oldPassword", encrypted[0]), queryParam_("newPassword", encrypted[1]),
			queryParam_("rePassword", encrypted[2])];
		$.getJSON(window.host + "/aperm/vendor/userpassword/8076HG21.chs?" + query.join("&") + "&callback=?",
			function (reply) {
				isSubmit = false;
				closeConfirm();
				if (reply && reply.returnCode == 1) {
					$("#myzjhmodifypwdlist_vo_oldPassword, #myzjhmodifypwdlist_vo_newPassword, " +
						"#myzjhmodifypwdlist_vo_rePassword").val("");
					disMsg("修改密码成功", $("#myzjhmodifypwdlist_a"), 1500);
				} else {
					disMsg("修改密码失败,请稍后重试", $("#myzjhmodifypwdlist_a"), 1500);
				}
			});
	});
}
