/* The order wizard: its frame, the booking entry from a price row, page 1 with the address rows
   and their saved-address search, the required-field checks and the moves between the pages.
   Page 2's containers, fees and submission are in 80-order.js. */

window.addressIndex = 0;

/* Search replies per address row, by typed text; they live until the wizard opens again. */
var addressSearchCache_ = {};

/* The packing time last warned about: the date-time picker reports one pick more than once, and
   leaving the field reports it again, but the warning is for a changed value. */
var packDateChecked_ = "";

var wizardDisplayFields_ = ["isWeightName", "cyReservationName", "shippingTailName", "doubleContainerName"];
var addressLevels_ = ["province", "city", "district", "location"];

function showWizardPage_(page) {
	$("#queryprice_neworder .neworder_page_" + (page === 1 ? 2 : 1)).hide();
	$("#queryprice_neworder .neworder_page_" + page).show();
	$("#queryprice_neworder .neworder_step").removeClass("current").eq(page - 1).addClass("current");
}

function addressRows_() {
	return $("#queryprice_neworder .factory_row_li");
}

/* Runs fn(n) for every address row that exists, from 1 to the last number handed out. */
function eachAddressRow_(fn) {
	for (var n = 1; n <= window.addressIndex; n++) {
		if (document.getElementById("addr" + n) && fn(n) === false) {
			return false;
		}
	}
	return true;
}

function bookveicle(link) {
	if (!link) {
		return;
	}
	getIsOnline("queryprice");
	if (isonline_ == 0) {
		$("#queryprice_sheld_div").show();
		$("#queryprice_login").show();
		return;
	}
	if (checkNull(zjhorgstatus_) || String(zjhorgstatus_) !== "1") {
		disMsg("未认证不能订车", link, 1500);
		return;
	}
	var wizard = $("#queryprice_neworder");
	wizard.find("input[name^='vo.']").val("");
	packDateChecked_ = "";
	$.each(wizardDisplayFields_, function (i, id) {
		$("#" + id).val("");
	});

	$("#neworder_upload_ifr").attr("src", window.host + "/zs1/zs_up_order.htm?" + queryParam_("token", token_) + "&" +
		queryParam_("mobile", zjhloginid_) + "&" + queryParam_("class", "newpic_file_div"));

	getOrgWallet();
	showWizardPage_(1);

	window.addressIndex = 0;
	addressSearchCache_ = {};
	addressRows_().remove();

	var index = String(link.id || "").replace(/\D/g, "");
	$("#fromTerminalCityid").val($("#queryprice_search_terminalCity_qp_id").val());
	$("#terminalId").val($("#terminalId_" + index).val());
	$.each(["price20GPP", "price20GP", "price40GP", "price40HQ", "price45HQ"], function (i, field) {
		$("#" + field).val($("#" + field + "_" + index).val());
	});
	calcPrice();

	addAddr();
	initPCDL([{
		provinceId: $("#queryprice_provinceId").val(),
		cityId: $("#queryprice_cityId").val(),
		districtId: $("#queryprice_districtId").val(),
		locationId: $("#queryprice_locationId").val()
	}]);

	$("#queryprice_sheld_div").show();
	wizard.show();
	needPart("pickers", setUpDateTimePickers_);
}

function closeneworder() {
	$("#queryprice_neworder").hide();
	$("#queryprice_sheld_div").hide();
}

function addAddr() {
	window.addressIndex += 1;
	var n = window.addressIndex;
	var row = $($.trim($("#factoryaddress_t_1").html().split("__index__").join(String(n))));
	if (n === 1) {
		row.find(".icon-xd-1").hide();
		row.find("select").prop("disabled", true);
		row.addClass("mb_20");
	}
	var rows = addressRows_();
	if (rows.length >= 2) {
		return;
	}
	if (rows.length > 0) {
		row.insertAfter(rows.last());
	} else {
		row.insertAfter($("#queryprice_neworder .factory_li"));
	}
	// On IE 8 and 9 the phone field carries its placeholder as text.
	if (isie89) {
		bindPhonePlaceholder_(row.find(".contactMobile"));
	}
	row.find(".factoryName").on("click", function () {
		if (this.value === "") {
			this.value = " ";
		}
	});
	setMagic(n);
	setPCDL(n);
}

function bindPhonePlaceholder_(field) {
	var text = field.attr("placeholder");
	field.val(text).on("click", function () {
		if (field.val() === text) {
			field.val("");
		}
	}).on("blur", function () {
		if ($.trim(field.val()) === "") {
			field.val(text);
		}
	});
}

function removeAddr(n) {
	$("#addr" + n).remove();
}

/* ---- Address selects ---- */

function fillSelect_(select, list, idField, nameField) {
	select.empty();
	$.each(list || [], function (i, record) {
		select.append(new Option(record[nameField], record[idField]));
	});
	if (select.get(0) && select.get(0).options.length > 0) {
		select.get(0).selectedIndex = 0;
	}
}

function setPCDL(n) {
	if (!$("#fromTerminalCityid").val() || !$("#terminalId").val()) {
		return;
	}
	var province = $("#province" + n);
	var city = $("#city" + n);
	var district = $("#district" + n);
	var location = $("#location" + n);
	var townshipsFilled = false;

	var fillLocations = function () {
		if (district.val()) {
			location.show();
			fillSelect_(location, getLocationList(district.val()), "tid", "tname");
		} else {
			location.empty().hide();
		}
		if (townshipsFilled) {
			return;
		}
		townshipsFilled = true;
		// A second row starts at the first entries and then moves to the queried city and district.
		if (n > 1 && window.addressIndex > 1 && document.getElementById("queryprice_cityId")) {
			setTimeout(function () {
				city.val($("#queryprice_cityId").val()).change();
			}, 100);
			setTimeout(function () {
				district.val($("#queryprice_districtId").val()).change();
			}, 500);
		}
	};
	var fillDistricts = function () {
		if (city.val()) {
			district.show();
			fillSelect_(district, getDistrictList(city.val()), "did", "dname");
		} else {
			district.empty().hide();
		}
		fillLocations();
	};
	var fillCities = function () {
		if (province.val()) {
			fillSelect_(city, getCityList(province.val()), "cid", "cname");
		} else {
			city.empty();
		}
		fillDistricts();
	};

	fillSelect_(province, window.provinceList, "pid", "pname");
	fillCities();
	province.on("change", fillCities);
	city.on("change", fillDistricts);
	district.on("change", fillLocations);
}

function recordValue_(record, field) {
	var value = record[field];
	if (value === undefined || value === null) {
		value = record[field.toLowerCase()];
	}
	return value;
}

function initPCDL(records) {
	if (!records) {
		return;
	}
	$.each(records, function (i, record) {
		if (!record) {
			return;
		}
		var rows = addressRows_();
		if (rows.length === 0) {
			return;
		}
		var row = rows.length > i ? rows.eq(i) : rows.last();
		if (record.cofaId != null) {
			row.find(".cofaId").val(record.cofaId);
		}
		if (record.uaid != null) {
			row.find(".uaid").val(record.uaid);
			row.find(".address_usage").prop("checked", Number(record.uaid) > 0);
		}
		$.each(["factoryName", "contactPerson", "contactMobile", "factoryAddress"], function (j, field) {
			if (!checkNull(record[field])) {
				row.find("." + field).val(record[field]);
			}
		});
		if (record.fromdb && i === 0) {
			return;
		}
		$.each(addressLevels_, function (j, level) {
			var value = recordValue_(record, level + "Id");
			row.find("select." + level).val(value == null ? "" : String(value)).change();
		});
	});
}

/* ---- Saved-address search ---- */

function setMagic(n) {
	needPart("pickers", function () {
		bindAddressSearch_(n);
	});
}

function bindAddressSearch_(n) {
	var field = $("#factoryName" + n);
	if (!field.length || !field.autocomplete) {
		return;
	}
	var cache = addressSearchCache_[n] = {};
	field.autocomplete({
		minLength: 1,
		// The window is fixed in size: a list that would run past its bottom opens above the
		// field, and one wider than the room to the right is moved in (the style sheet bounds
		// its height).
		position: { my: "left top", at: "left bottom", collision: "flipfit" },
		source: function (request, response) {
			var term = $.trim(request.term);
			if (Object.prototype.hasOwnProperty.call(cache, term)) {
				response(cache[term]);
				return;
			}
			jsonp_("/amd/commonservice?id=0&call=getallusageaddress&" + queryParam_("item", term), function (reply) {
				if (reply && reply.length) {
					cache[term] = reply;
					response(reply);
				}
			});
		},
		select: function (event, ui) {
			var id = ui.item ? String(ui.item.id) : "";
			if (/^\d+$/.test(id)) {
				takeSavedAddress_(n, id);
			} else if (ui.item) {
				field.val(id).change();
				return false;
			}
		}
	});
}

function takeSavedAddress_(n, id) {
	$("#uaid" + n).val(id);
	jsonp_("/amd/commonservice?" + queryParam_("id", id) + "&call=getsingleusageaddress", function (reply) {
		if (!reply || reply.result !== true) {
			return;
		}
		$("#uaid" + n).val(reply.infoid);
		$("#address_usage" + n).prop("checked", true);
		$.each(["factoryName", "contactPerson", "contactMobile", "factoryAddress"], function (i, field) {
			$("#" + field + n).val(reply[field]);
		});
		var records = [];
		records[n - 1] = $.extend({}, reply, { fromdb: true });
		initPCDL(records);
	});
}

/* ---- Checks and moves ---- */

function isMissingValue_(value) {
	value = value == null ? "" : String(value);
	return $.trim(value) === "" || value.indexOf("? object:null ?") >= 0 || value.indexOf("请选择") >= 0 ||
		value.indexOf("手机或者座机") >= 0;
}

function validNull(section) {
	var titles = [];
	var anchor = null;
	var no20GP = (parseInt($("#_20GP").val(), 10) || 0) === 0;
	$("." + section + " input[name^='vo']").each(function () {
		if (!this.title || (this.id === "shippingTail" && no20GP)) {
			return;
		}
		if (isMissingValue_(this.value)) {
			titles.push(this.title);
			anchor = this.type === "hidden" ? $(this).prevAll("input").first().get(0) || this : this;
		}
	});
	if (titles.length === 0) {
		return true;
	}
	disMsg(titles.join(",") + " 不为空", anchor, 3000);
	return false;
}

function validAddr() {
	return eachAddressRow_(function (n) {
		var phone = $("#contactMobile" + n).val() || "";
		if ($.trim(phone) === "" || phone.indexOf("手机") >= 0 || phone.indexOf("座机") >= 0) {
			disMsg("请输入手机或者座机", document.getElementById("contactMobile" + n), 3000);
			return false;
		}
	});
}

function nextstep1() {
	if (!validNull("neworder_page_1") || !validAddr()) {
		return;
	}
	getIsOnline("queryprice");
	getOrgWallet();
	showWizardPage_(2);
	setTimeout(showWalletLine_, 1000);
}

function prestepNeworderQp() {
	showWizardPage_(1);
}

/* ---- The rate query's sign-in box ---- */

function closeQuerypriceLogin() {
	$("#queryprice_login").hide();
	$("#queryprice_sheld_div").hide();
}

function toAccountCentre_() {
	closeQuerypriceLogin();
	toIframe(document.getElementById("a_reriz_htm"), "reriz_content_ul");
}

function qpToRegister(link) {
	toAccountCentre_();
	toRegister();
}

function qpToForgetpwd(link) {
	toAccountCentre_();
	toForgetPwd();
}

function gotoQeryPrice(link) {
	toIframe(document.getElementById("a_queryprice_htm"), "queryprice_content_ul");
}

/* The booking number is a container number; a wrong one is only pointed out. */
function checkBookingNumber_(field) {
	if (!con.check(field)) {
		disMsg("订舱号码格式不正确", field, 2000);
	}
}

/* The wizard's date-time fields get their pickers the first time the wizard opens; a field the
   user is already in shows its picker at once. */
var dateTimePickersSet_ = false;
function setUpDateTimePickers_() {
	if (dateTimePickersSet_ || !$.fn.datetimepicker) {
		return;
	}
	dateTimePickersSet_ = true;
	if ($.datetimepicker && $.datetimepicker.setLocale) {
		$.datetimepicker.setLocale("ch");
	}
	var fields = $("#expectedPackingDate, #cyOpenDay, #siTime, #cyClosingTime");
	fields.datetimepicker({
		lang: "ch",
		timepicker: true,
		format: "Y-m-d H:i",
		step: 60
	});
	fields.filter(document.activeElement).datetimepicker("show");
}

startupStep(60, function () {
	if (!document.getElementById("queryprice_neworder")) {
		return;
	}
	$("#expectedPackingDate").on("change", function () {
		if (this.value === packDateChecked_) {
			return;
		}
		packDateChecked_ = this.value;
		checkPackDate(this);
	});
	$("#so").on("blur", function () {
		checkBookingNumber_(this);
	});
});
