/* Sign-in with password or single-sign-on token, the remembered login at the host, signing out,
   the switches between the account centre's forms and the one-time certification notice. */

/* The account centre's form calls login('myzjh'); its fields carry the context name "reriz". */
function loginContext_(context) {
	return context === "myzjh" ? "reriz" : context;
}

/* Fetches a fresh public key and hands the encrypted password to send, or "" when the key reply
   is unusable. Registration and recovery encrypt their passwords the same way. */
function encryptWithServerKey(password, send) {
	jsonp_("/restful/commonservice/getpubkeysjsonp", function (key) {
		send(key ? RSAUtil.encryptWithKeyReply(key, password) : "");
	});
}

function login(context) {
	context = loginContext_(context);
	if (isSubmit) {
		return;
	}
	var mobile = $("#" + context + "_mobile").val();
	var password = $("#" + context + "_pwd").val();
	if (checkNull(mobile)) {
		disMsg2("手机号不为空");
		return;
	}
	if (!checkMobile(mobile)) {
		disMsg2("手机号格式不正确");
		return;
	}
	if (checkNull(password)) {
		disMsg2("密码不为空");
		return;
	}
	var autoBox = $("#" + context + "_zjhautologin");
	if (autoBox.length) {
		zjhautologin_ = autoBox.prop("checked") ? 1 : null;
	}
	isSubmit = true;
	encryptWithServerKey(password, function (encrypted) {
		if (encrypted) {
			login2(1, mobile, encrypted, context);
		} else {
			// Nothing is sent, so no reply will free the guard.
			isSubmit = false;
		}
	});
}

function login2(mode, loginId, credential, context) {
	if (!loginId || !credential || !context) {
		return;
	}
	var query = "?" + queryParam_("ajaxlogin", mode) +
		"&" + queryParam_("j_mode", mode == 1 ? "static" : "wxss") +
		"&" + queryParam_("j_username", loginId) +
		"&" + queryParam_("j_password", credential);
	jsonp_("/j_login_security_check" + query, function (reply) {
		if (mode != 1) {
			autoLoginRunningSince_ = 0;
		}
		if (!reply) {
			return;
		}
		isSubmit = false;
		if (mode == 1) {
			passwordSignedIn_(reply, context);
		} else {
			tokenSignedIn_(reply, context);
		}
	});
}

function passwordSignedIn_(reply, context) {
	if (!reply.success) {
		disMsg2(reply.errorMsg);
		return;
	}
	isonline_ = 1;
	zjhloginid_ = reply.loginid;
	zjhregtype_ = reply.regType;
	zjhorgstatus_ = reply.orgStatus;
	getIsOnline(context);
	if (context === "reriz") {
		closeRerizLogin();
		disMsg("登录成功", $("#reriz_content_ul"), 1000);
	} else {
		closeQuerypriceBox_();
		disMsg("登录成功", $("#queryprice_query_a"), 1000);
	}
	rememberLogin_();
	if (context === "reriz" && checkNull(zjhorgstatus_)) {
		showNeedAuth();
	}
}

function tokenSignedIn_(reply, context) {
	if (!reply.success) {
		if (context === "reriz") {
			toLoginUnlessAsked_();
		}
		return;
	}
	isonline_ = 1;
	zjhusername_ = shortUserName_(reply.name);
	zjhorgstatus_ = reply.orgStatus;
	zjhregtype_ = reply.regType;
	zjhcompanyname_ = reply.companyName;
	getIsOnline(context);
}

/* The rate query's box belongs to the order wizard, which closes it together with its shield. */
function closeQuerypriceBox_() {
	if (hasFunction_("closeQuerypriceLogin")) {
		closeQuerypriceLogin();
	} else {
		$(".queryprice_login").hide();
		$("#queryprice_sheld_div").hide();
	}
}

/* After each password sign-in the host keeps either the login id and "1", or two empty values. */
function rememberLogin_() {
	try {
		if (zjhautologin_ == 1) {
			window.external.testfun(Base6.encode(zjhloginid_), "setLoginId");
			window.external.testfun("1", "setZjhautologin");
		} else {
			window.external.testfun("", "setLoginId");
			window.external.testfun("", "setZjhautologin");
		}
	} catch (e) {
		// Without the host the sign-in holds for this run only.
	}
}

/* Called by the session check when the server has no live session but a remembered login with
   auto-login exists: the server issues a one-time token only to this client's device. */
function autoLogin_(context) {
	var loginId = zjhloginid_;
	jsonp_("/api/get.wx.sso.token?" + queryParam_("j_username", loginId), function (reply) {
		if (!reply || !reply.wxssotoken) {
			autoLoginRunningSince_ = 0;
		}
		if (!reply) {
			return;
		}
		if (reply.returnCode == 0) {
			toLoginUnlessAsked_();
		} else if (reply.wxssotoken) {
			login2(2, loginId, reply.wxssotoken, context);
		}
	});
}

/* Called by the host with the stored Base64 login id. */
function getLoginId(text) {
	if (text) {
		zjhloginid_ = Base6.decode(text);
	}
}

/* Called by the host with the stored auto-login choice. */
function getZjhautologin(text) {
	if (text != null) {
		zjhautologin_ = text;
	}
}

function exit() {
	$.getJSON(window.host + "/api/exit.sys?i=0&callback=?", function (reply) {
		if (reply) {
			toLogin();
		}
	});
}

/* The account area shows one of its four forms; each switch acts only on the ones that exist. */
function showAccountForm_(shown) {
	$("#queryprice_sheld_div").hide();
	["reriz_content_ul", "reriz_login_ul", "reriz_register_ul", "reriz_forgetpwd_ul"].forEach(function (form) {
		if (form !== shown) {
			$("." + form).hide();
		}
	});
	$("." + shown).show();
}

function toLogin() {
	isonline_ = 0;
	showAccountForm_("reriz_login_ul");
}

/* The sign-in form as the outcome of a session check or an automatic sign-in, but not over the
   registration or recovery form the user has just asked for: the rate query's links to them open
   the account centre, whose session check answers after the form is shown. */
function toLoginUnlessAsked_() {
	if ($(".reriz_register_ul, .reriz_forgetpwd_ul").filter(function () {
		return $(this).css("display") !== "none";
	}).length) {
		isonline_ = 0;
		return;
	}
	toLogin();
}

function toRegister() {
	showAccountForm_("reriz_register_ul");
}

function toForgetPwd() {
	showAccountForm_("reriz_forgetpwd_ul");
}

/* Once signed in, the account panel is no longer covered by the registration or recovery form
   that led there. */
function toDrayko() {
	$(".reriz_register_ul, .reriz_forgetpwd_ul").hide();
	$(".reriz_content_ul").show();
}

function closeRerizLogin() {
	$(".reriz_login_ul").hide();
}

function showNeedAuth() {
	if (isShowNeedAuth) {
		return;
	}
	isShowNeedAuth = true;
	$("#needauth_div").show();
}

function toNeedAuth(button) {
	$("#needauth_div").hide();
	if (hasFunction_("toRerizPage")) {
		toRerizPage("myzjhcompanyinfolist");
	}
}
