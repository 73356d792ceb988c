/* Registration: the form's ten checks, the encrypted password, and the sign-in that follows. */

/* The checks registration and recovery share, in their order; the first failing one's message,
   or null. */
function newPasswordFormFailure_(prefix) {
	var field = function (name) {
		return $("#" + prefix + "_vo_" + name).val();
	};
	var password = field("password");
	var repeated = field("repassword");
	var checks = [
		[checkNull(field("mobile")), "手机号不为空"],
		[!checkMobile(field("mobile")), "手机号格式不正确"],
		[checkNull(field("mobileVerifyNo")), "验证码不为空"],
		[!/\d{6}/.test(field("mobileVerifyNo")), "验证码格式不正确"],
		[checkNull(password), "密码不为空"],
		[checkNull(repeated), "确认密码不为空"],
		[!checkPwdPower(password, repeated), "密码强度不够，请使用数字大小写字母组合(最少6位)"],
		[!checkPwdEq(password, repeated), "密码不相等"]
	];
	for (var i = 0; i < checks.length; i += 1) {
		if (checks[i][0]) {
			return checks[i][1];
		}
	}
	return null;
}

function register(button) {
	var field = function (name) {
		return $("#register_vo_" + name).val();
	};
	var failure = newPasswordFormFailure_("register") ||
		(checkNull(field("qq")) ? "QQ不为空" : null) ||
		(!$("#register_vo_agree").prop("checked") ? "请同意注册协议" : null);
	if (failure) {
		disMsg2(failure, button, 1500);
		return;
	}
	if (isSubmit) {
		return;
	}
	isSubmit = true;
	var mobile = field("mobile");
	encryptWithServerKey(field("password"), function (encrypted) {
		if (!encrypted) {
			// Nothing is sent, so no reply will free the guard.
			isSubmit = false;
			return;
		}
		var query = ["i=0", queryParam_("orgNature", "1001"), queryParam_("mobile", mobile),
			queryParam_("mobileVerifyNo", field("mobileVerifyNo")), queryParam_("loginMobile", mobile),
			queryParam_("loginPwd", encrypted), queryParam_("loginRePwd", encrypted),
			queryParam_("inviteCode", field("inviteCode")), queryParam_("qq", field("qq"))];
		$.getJSON(window.host + "/restful/regservice/wxstep1?" + query.join("&") + "&callback=?", function (reply) {
			if (!reply) {
				return;
			}
			isSubmit = false;
			registered_(reply, button, mobile, encrypted);
		});
	});
}

function registered_(reply, button, mobile, encrypted) {
	if (reply.returnCode != 0) {
		disMsg("注册成功", button, 1500);
		login2(1, mobile, encrypted, "reriz");
		return;
	}
	var code = reply.result ? Number(reply.result.errorCode) : NaN;
	if (code === 2006) {
		disMsg2("注册失败", button, 1500);
	} else if (code >= 2000 && code <= 2999) {
		disMsg2("手机验证码错误", button, 1500);
	} else if (code === 3001) {
		disMsg2("图形验证码错误", button, 1500);
	} else if (code === 9002) {
		disMsg2("手机号已注册,自动登录...", button, 1500);
		setTimeout(function () {
			login2(1, mobile, encrypted, "reriz");
		}, 1000);
	}
}

/* The agreement is the platform server's page; the host's window policy opens it in a client
   window of its own. */
function openRegisterAgreement() {
	window.open(window.host + "/v2/views/register/registeragree.html", "registeragree",
		"height=600px,width=900px,top=100px,left=100px,toolbar=no,menubar=no,scrollbars=yes, resizable=no,location=no, status=no");
}
