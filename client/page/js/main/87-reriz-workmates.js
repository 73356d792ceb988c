/* The account centre's workmates: the role catalogue, adding a workmate, setting a workmate's role
   and stopping an account. The list's management column is computed per row (86-reriz-lists.js). */

function workmateGateOpen_() {
	return isonline_ == 1 && zjhregtype_ == "1001";
}

function getRoleList() {
	if (!workmateGateOpen_()) {
		return;
	}
	jsonp_("/api/get.role.list?i=0", function (reply) {
		if (reply && reply.returnCode == 1 && reply.result) {
			roleList = reply.result;
		}
	});
}

function addWorkMate(button) {
	if (!workmateGateOpen_()) {
		return;
	}
	var name = $("#myzjhworkmatelist_vo_username").val();
	var mobile = $("#myzjhworkmatelist_vo_mobile").val();
	var email = $("#myzjhworkmatelist_vo_email").val();
	var roleId = $("#myzjhworkmatelist_vo_id").val();
	var failure = checkNull(name) ? "姓名不为空"
		: checkNull(mobile) ? "手机号不为空"
		: !checkMobile(mobile) ? "手机号格式不正确"
		: checkNull(email) ? "邮箱不为空"
		: !checkEmail(email) ? "邮箱格式不正确"
		: checkNull(roleId) ? "角色不为空"
		: null;
	if (failure) {
		disMsg2(failure, button, 1500);
		return;
	}
	var params = [queryParam_("email", email), queryParam_("mobile", mobile), queryParam_("username", name),
		queryParam_("roleId", roleId)].join("&");
	createConfirm("confirmWorkMate(" + JSON.stringify(params) + ")");
}

function workmateListAgain_() {
	pageInfo.currentPage = 1;
	getRerizList("myzjhworkmatelist", null, 1);
}

function confirmWorkMate(params) {
	if (!workmateGateOpen_() || isSubmit) {
		return;
	}
	isSubmit = true;
	jsonp_("/aperm/vendor/addworkmate/095I223.chs?i=0&" + params, function (reply) {
		isSubmit = false;
		closeConfirm();
		var anchor = $("#myzjhworkmatelist_vo_username");
		if (reply && reply.returnCode == 1) {
			$(".myzjhworkmatelist input[type='text'][id^='myzjhworkmatelist_vo_']").val("");
			workmateListAgain_();
			disMsg("保存成功", anchor, 1500);
		} else {
			disMsg("保存失败,请稍后重试", anchor, 1500);
		}
	});
}

/* A role change is sent at once, without the confirm box or the submit guard; choosing the role
   the workmate already has sends nothing. */
function setUserRole(link) {
	if (!workmateGateOpen_()) {
		return;
	}
	var n = String(link.id).replace("setUserRole_", "");
	var roleId = $("#myzjhworkmatelist_role_id_" + n).val();
	if (checkNull(roleId)) {
		disMsg3("请选择角色", null, 1500);
		return;
	}
	var userId = $("#myzjhworkmatelist_id_" + n).val();
	var oldRoleId = $("#myzjhworkmatelist_oldroleid_" + n).val();
	if (checkNull(userId) || checkNull(oldRoleId) || oldRoleId == roleId) {
		return;
	}
	var params = [queryParam_("userId", userId), queryParam_("oldRoleId", oldRoleId), queryParam_("roleId", roleId)];
	jsonp_("/aperm/vendor/setuserrole/079K53.chs?i=0&" + params.join("&"), function (reply) {
		if (reply && reply.returnCode == 1) {
			workmateListAgain_();
			disMsg("保存成功", link, 1500);
		} else {
			disMsg("保存失败,请稍后重试", link, 1500);
		}
	});
}

function stopUser(link) {
	if (!workmateGateOpen_()) {
		return;
	}
	var n = String(link.id).replace("stopUser_", "");
	var userId = $("#myzjhworkmatelist_id_" + n).val();
	createConfirm("confirmStopUser(" + JSON.stringify(String(userId == null ? "" : userId)) + ")",
		"停用账号会导致用户不能登录，确认?");
}

function confirmStopUser(userId) {
	if (!workmateGateOpen_() || isSubmit) {
		return;
	}
	isSubmit = true;
	jsonp_("/aperm/vendor/stopuser/9073U25.chs?i=0&" + queryParam_("userId", userId), function (reply) {
		isSubmit = false;
		closeConfirm();
		var anchor = $("#addWorkMate_a");
		if (reply && reply.returnCode == 1) {
			workmateListAgain_();
			disMsg("保存成功", anchor, 1500);
		} else {
			disMsg("保存失败,请稍后重试", anchor, 1500);
		}
	});
}
