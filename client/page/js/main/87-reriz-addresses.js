/* The account centre's usual factory addresses: the form above the list, the proposed factory
   code, and the save. */

function addressGateOpen_() {
	return isonline_ == 1 && zjhregtype_ == "1001";
}

function addressControls_() {
	return $(".myzjhuseaddresslist [name^='myzjhuseaddresslist.vo.']");
}

/* Empties the form and the region text; also the frame's reset on entry to the sub-page. */
function clearAddressForm_() {
	addressControls_().val("");
	$("#myzjhuseaddresslist_pcdl").val("");
}

/* A row's 工厂简称 cell loads that row into the form; without a cell ("新建") the form is emptied. */
function setAddress(cell) {
	if (!addressGateOpen_()) {
		return;
	}
	if (!cell) {
		clearAddressForm_();
		return;
	}
	var n = String(cell.id).replace("setAddress_li_", "");
	var suffix = "_" + n;
	var record = {};
	$(cell).closest(".td__ul").find("input[type='hidden']").each(function () {
		var id = String(this.id);
		if (id.length > suffix.length && id.slice(-suffix.length) === suffix) {
			record[id.slice(0, -suffix.length)] = this.value;
		}
	});
	addressControls_().each(function () {
		this.value = record[this.id] == null ? "" : record[this.id];
	});
	$("#myzjhuseaddresslist_pcdl").val([record.provinceName, record.cityName, record.districtName, record.locationName]
		.map(function (name) {
			return name == null ? "" : name;
		}).join("-"));
}

function getCode() {
	if (!addressGateOpen_()) {
		return;
	}
	var name = $(".myzjhuseaddresslist #factoryName").val();
	if (checkNull(name)) {
		return;
	}
	jsonp_("/amd/tranfer.to.pinyin?i=0&" + queryParam_("chsname", name), function (reply) {
		if (reply && reply.returnCode == 1 && reply.result) {
			$(".myzjhuseaddresslist #code").val(reply.result.pinyin == null ? "" : reply.result.pinyin);
		}
	});
}

function saveAddress() {
	if (!addressGateOpen_()) {
		return;
	}
	var page = $(".myzjhuseaddresslist");
	var checks = [["#contactMobile", "联系电话不为空"], ["#locationId", "省市县区不完整"], ["#factoryAddress", "详细地址不为空"]];
	for (var i = 0; i < checks.length; i += 1) {
		if (checkNull(page.find(checks[i][0]).val())) {
			disMsg2(checks[i][1], null, 1500);
			return;
		}
	}
	createConfirm("confirmAddress()");
}

/* The hidden controls travel under their id in lower case, the visible ones under their id. */
function addressQuery_() {
	var infoid = $(".myzjhuseaddresslist #infoid").val();
	var params = ["i=0", queryParam_("actionType", checkNull(infoid) || infoid == 0 ? "addSave" : "editSave")];
	addressControls_().each(function () {
		if (checkNull(this.value)) {
			return;
		}
		params.push(queryParam_(this.type === "hidden" ? this.id.toLowerCase() : this.id, this.value));
	});
	return params.join("&");
}

function confirmAddress() {
	if (!addressGateOpen_() || isSubmit) {
		return;
	}
	isSubmit = true;
	jsonp_("/amd/usageaddress?" + addressQuery_(), function (reply) {
		isSubmit = false;
		closeConfirm();
		var anchor = $(".myzjhuseaddresslist #factoryAddress");
		disMsg(reply && reply.returnCode == 1 ? "保存成功" : "保存失败,请稍后重试", anchor, 1500);
	});
}

partStep("account", function () {
	$(".myzjhuseaddresslist #factoryName").on("change", getCode);
	$("#myzjhuseaddresslist_pcdl").on("click", function (event) {
		SelCity(this, event);
	});
});
