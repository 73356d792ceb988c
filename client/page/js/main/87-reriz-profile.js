/* The account centre's personal data and company data with its certification documents. */

var orgCertificateList = [];

function formControls_(pageKey) {
	return $("." + pageKey + " [name^='" + pageKey + ".vo.']");
}

/* Every control gets the record's field of its id; one the record lacks or leaves empty is emptied. */
function fillForm_(pageKey, record) {
	formControls_(pageKey).each(function () {
		var value = record ? record[this.id] : null;
		this.value = value == null ? "" : value;
	});
}

function firstEmpty_(pageKey, checks) {
	for (var i = 0; i < checks.length; i += 1) {
		if (checkNull($("." + pageKey + " #" + checks[i][0]).val())) {
			return checks[i][1];
		}
	}
	return null;
}

/* ---- Personal data ---- */

function getUserInfo() {
	if (isonline_ != 1) {
		return;
	}
	jsonp_("/api/get.user.info?i=0", function (reply) {
		if (reply && reply.returnCode == 1) {
			fillForm_("myzjhmyinfolist", reply.result);
		}
	});
}

function saveMyinfo() {
	if (isonline_ != 1) {
		return;
	}
	var failure = firstEmpty_("myzjhmyinfolist", [["username", "用户名不为空"], ["officephone", "固定电话不为空"],
		["qq", "办公QQ不为空"], ["email", "电子邮箱不为空"]]);
	if (failure) {
		disMsg2(failure, null, 1500);
		return;
	}
	var params = ["i=0"];
	$.each(["loginid", "username", "engName", "officephone", "qq", "email"], function (i, id) {
		params.push(queryParam_(id, $(".myzjhmyinfolist #" + id).val()));
	});
	createConfirm("confirmMyinfo(" + JSON.stringify(params.join("&")) + ")");
}

function confirmMyinfo(params) {
	if (isonline_ != 1 || isSubmit) {
		return;
	}
	isSubmit = true;
	jsonp_("/aperm/vendor/filldetail/683O2733625.chs?" + params, function (reply) {
		isSubmit = false;
		closeConfirm();
		disMsg(reply && reply.returnCode == 1 ? "保存成功" : "保存失败,请稍后重试", $(".myzjhmyinfolist #engName"), 1500);
	});
}

/* ---- Company data ---- */

function setOrgNameLocked_(locked) {
	$(".myzjhcompanyinfolist #orgCnName").prop("readonly", locked).prop("disabled", locked);
}

function getOwnerInfo() {
	if (isonline_ != 1) {
		return;
	}
	$("#createCustomInfo").hide();
	jsonp_("/api/get.owner.info?i=0", function (reply) {
		showOwnerInfo_(reply || {});
	});
}

function showOwnerInfo_(reply) {
	$("#createCustomInfo").show();
	var result = reply.result || {};
	var owner = reply.returnCode == 1 ? result.ownerInfo : null;
	if (owner) {
		fillForm_("myzjhcompanyinfolist", owner);
		setOrgNameLocked_(true);
		$("#createCustomInfo_a").text(owner.orgStatus == 1 ? "更新资料" : "修改认证信息");
	} else {
		fillForm_("myzjhcompanyinfolist", null);
		setOrgNameLocked_(false);
		if (reply.returnCode != 1) {
			$("#createCustomInfo_a").text("立刻申请企业认证");
		}
	}
	orgCertificateList = result.orgCertificateList || [];
	var query = [queryParam_("token", token_), queryParam_("mobile", zjhloginid_ == null ? "" : zjhloginid_),
		queryParam_("class", "newpic2_file_div"), queryParam_("orgStatus", owner && owner.orgStatus != null ? owner.orgStatus : ""),
		queryParam_("orgCertificateList", JSON.stringify(orgCertificateList))];
	$("#myzjhcompanyinfolist_upload_ifr").attr("src", window.host + "/zs1/zs_up_order.htm?" + query.join("&"));
}

/* The licence is on file when the company has handed in documents before, or the upload frame has
   filed some under this page's token since: the frame's own list is out of the page's reach, so
   the server, which holds both, is asked. */
function checkLicence_(onFile) {
	jsonp_("/api/check.owner.licence?i=0&" + queryParam_("token", token_), function (reply) {
		if (reply && reply.returnCode == 1 && reply.result && reply.result.count > 0) {
			onFile();
		} else {
			disMsg2("请上传营业执照", null, 1500);
		}
	});
}

function saveCustomInfo() {
	if (isonline_ != 1) {
		return;
	}
	var failure = firstEmpty_("myzjhcompanyinfolist", [["orgCnName", "企业名称不为空"], ["orgContactName", "联系人不为空"],
		["customAddress", "办公地点不为空"], ["orgContactTel", "联系电话不为空"]]);
	if (failure) {
		disMsg2(failure, null, 1500);
		return;
	}
	// The field lets "1." and "2.5" stand while they are typed; the platform counts whole people.
	if (!/^\d*$/.test($(".myzjhcompanyinfolist #empCount").val())) {
		disMsg2("企业人数应为整数", null, 1500);
		return;
	}
	var params = ["i=0", "from=zs", "vo.orgNature=1001", queryParam_("token", token_)];
	$.each(["orgId", "orgCnName", "orgContactName", "customAddress", "orgContactTel", "empCount", "remark"], function (i, id) {
		params.push(queryParam_("vo." + id, $(".myzjhcompanyinfolist #" + id).val()));
	});
	checkLicence_(function () {
		createConfirm("confirmCustomInfo(" + JSON.stringify(params.join("&")) + ")");
	});
}

function confirmCustomInfo(params) {
	if (isonline_ != 1 || isSubmit) {
		return;
	}
	isSubmit = true;
	jsonp_("/restful/regservice/step34?" + params, function (reply) {
		isSubmit = false;
		closeConfirm();
		disMsg(reply && reply.returnCode == 1 ? "保存成功" : "保存失败,请稍后重试", $(".myzjhcompanyinfolist #orgCnName"), 1500);
	});
}

partStep("account", function () {
	// The head count takes numbers only: a key that leaves anything but a number so far ("1."
	// is one) empties the field.
	$(".myzjhcompanyinfolist #empCount").on("keyup", function () {
		if (isNaN(this.value)) {
			this.value = "";
		}
	});
});
