/* Catalogues and the two popup pickers built on them: the location picker (province, city,
   district, township) and the option picker over one catalogue. Nothing coded is ever typed. */

/* The catalogue lists themselves (provinceList, allCityList, customsTypeList, …) are client state
   of the server access layer, which stores every reply; this file reads them. */

/* The option last clicked on each level of the location picker. */
var curProvince = null;
var curCity = null;
var curArea = null;
var curLocation = null;

/* Server texts go into markup built here, so they are escaped first. */
function htmlText_(value) {
	return String(value == null ? "" : value).replace(/[&<>"']/g, function (c) {
		return { "&": "&amp;", "<": "&lt;", ">": "&gt;", "\"": "&quot;", "'": "&#39;" }[c];
	});
}

function getProvinceListJsonp(input) {
	ajax_("province", { type: 1, obj: input });
}

function getCityListJsonp(provinceId, input) {
	ajax_("city", { type: 1, provinceId: provinceId, obj: input });
}

function getDistrictListJsonp(cityId, input) {
	ajax_("district", { type: 1, cityId: cityId, obj: input });
}

function getLocationListJsonp(districtId, input) {
	ajax_("location", { type: 1, districtId: districtId, obj: input });
}

function getCustomsTypeListJsonp() {
	ajax_("customstype", null);
}

function getIsWeightListJsonp() {
	ajax_("isweight", null);
}

function getEstimateGrossWeightListJsonp() {
	ajax_("estimategrossweight", null);
}

function getCyReservationListJsonp() {
	ajax_("cyreservation", null);
}

function getShippingTailListJsonp() {
	ajax_("shippingtail", null);
}

function getDoubleContainerListJsonp() {
	ajax_("doublecontainer", null);
}

function getContainerTypeListJsonp() {
	ajax_("containertype", null);
}

/* The address rows of the order wizard pick from the whole catalogues without a request. Ids are
   compared by value: a numeric id in a record matches its text taken from a select. */
function filterByParent_(list, field, parentId) {
	if (parentId == null || parentId === "") {
		return [];
	}
	return $.grep(list || [], function (record) {
		return String(record[field]) === String(parentId);
	});
}

function getCityList(provinceId) {
	return filterByParent_(allCityList, "provinceId", provinceId);
}

function getDistrictList(cityId) {
	return filterByParent_(allDistrictList, "cityId", cityId);
}

function getLocationList(districtId) {
	return filterByParent_(allLocationList, "did", districtId);
}

/* ---- Location picker ---- */

var cityLevels_ = ["province", "city", "district", "location"];
var cityTabs_ = ["省份", "城市", "区县", "乡镇"];
var cityNameFields_ = ["hprovince", "hcity", "hdistrict", "hlocation"];

/* The hidden fields that receive a pick: "<prefix>_provinceId" and so on, where the prefix is the
   input's id up to its first underscore; the usual-address form keeps unprefixed ones. */
function addressFieldId_(input, field) {
	if (input.id === "myzjhuseaddresslist_pcdl") {
		return field;
	}
	return input.id.split("_")[0] + "_" + field;
}

function setAddressField_(input, field, value) {
	var target = document.getElementById(addressFieldId_(input, field));
	if (target) {
		target.value = value;
	}
}

function cityOptions_(list, idField, nameField, withTitle) {
	return $.map(list || [], function (record) {
		var name = htmlText_(record[nameField]);
		return "<a data-id=\"" + htmlText_(record[idField]) + "\" data-name=\"" + name + "\"" +
			(withTitle ? " title=\"" + name + "\"" : "") + ">" + name + "</a>";
	}).join("");
}

function showCityLevel_(level) {
	$("#_citysheng li").removeClass("citySel").eq(level).addClass("citySel");
	$("#PoPy ._citys1").hide().eq(level).show();
}

function pickerBox_(boxClass, tabs, panels) {
	return "<div class=\"_citys" + (boxClass ? " " + boxClass : "") + "\">" +
		"<span class=\"_citys_span\" id=\"cColse\" title=\"关闭\">×</span>" +
		"<ul id=\"_citysheng\" class=\"_citys0\">" +
		$.map(tabs, function (title, i) {
			return "<li" + (i === 0 ? " class=\"citySel\"" : "") + ">" + htmlText_(title) + "</li>";
		}).join("") + "</ul>" + panels + "</div>";
}

function SelCity(input, event) {
	if (!input) {
		return;
	}
	var panels = $.map(cityLevels_, function (level, i) {
		return "<div class=\"_citys1\" id=\"_" + level + "\"" + (i === 0 ? "" : " style=\"display:none\"") + ">" +
			(i === 0 ? cityOptions_(provinceList, "pid", "pname", false) : "") + "</div>";
	}).join("") + $.map(cityNameFields_, function (name) {
		return "<input type=\"hidden\" id=\"" + name + "\" value=\"\">";
	}).join("");
	Iput.show({ id: input, event: event, content: pickerBox_("", cityTabs_, panels) });

	var box = $("#PoPy");
	box.on("click", "#cColse", function () {
		Iput.colse();
	});
	box.on("click", "#_citysheng li", function () {
		showCityLevel_($(this).index());
	});
	$.each(cityLevels_, function (level, name) {
		box.on("click", "#_" + name + " a", function () {
			pickCityLevel_(input, level, this);
		});
	});
}

/* A pick on one level stores that level, and clears the levels below it: the rate query takes a
   stored township id as a complete address, so a township of an earlier pick must not outlive a
   new province, city or district. */
function pickCityLevel_(input, level, option) {
	var id = $(option).attr("data-id");
	var name = $(option).attr("data-name");
	var field = cityLevels_[level];
	setAddressField_(input, field + "Id", id);
	setAddressField_(input, field + "Name", name);
	for (var lower = level + 1; lower < cityLevels_.length; lower += 1) {
		setAddressField_(input, cityLevels_[lower] + "Id", "");
		setAddressField_(input, cityLevels_[lower] + "Name", "");
		$("#" + cityNameFields_[lower]).val("");
	}
	$("#" + cityNameFields_[level]).val(name);

	// A province starts the highlight afresh; a city still shows beside its province.
	var highlighted = ["#PoPy ._citys1 a", "#_city a, #_district a", "#_district a", "#_location a"][level];
	$(highlighted).removeClass("AreaS");
	$(option).addClass("AreaS");

	var names = $.map(cityNameFields_.slice(0, level + 1), function (fieldName) {
		return $("#" + fieldName).val();
	});
	$(input).val(names.join("-"));

	var parentId = parseInt(id, 10);
	switch (level) {
		case 0:
			curProvince = option;
			getCityListJsonp(parentId, input);
			break;
		case 1:
			curCity = option;
			getDistrictListJsonp(parentId, input);
			break;
		case 2:
			curArea = option;
			getLocationListJsonp(parentId, input);
			break;
		default:
			curLocation = option;
			Iput.colse();
			break;
	}
}

/* Replies for one parent fill the next level of the open picker; a reply for the whole catalogue
   (empty parent id) only refreshes the global. */
function fillCityLevel_(level, list, parentId, picked, idField, nameField) {
	if (parentId == null || parentId === "" || !picked) {
		return;
	}
	$("#_" + cityLevels_[level]).html(cityOptions_(list, idField, nameField, true));
	showCityLevel_(level);
}

function getCity_2(input, list, provinceId) {
	fillCityLevel_(1, list, provinceId, curProvince, "cid", "cname");
}

function getDistrict_2(input, list, cityId) {
	fillCityLevel_(2, list, cityId, curCity, "did", "dname");
}

function getLocation_2(input, list, districtId) {
	fillCityLevel_(3, list, districtId, curArea, "tid", "tname");
}

/* ---- Option picker ---- */

/* The nearest container of the input that scrolls its content (the order wizard does). The popup
   measures the input through its offset parents, which leave such a container's scrolling out, so
   the popup takes the container's scroll offsets off again. */
function scrolledContainer_(input) {
	for (var el = input.parentNode; el && el !== document.body && el.nodeType === 1; el = el.parentNode) {
		if (/auto|scroll/.test($(el).css("overflow-y") + " " + $(el).css("overflow-x"))) {
			return el;
		}
	}
	return null;
}

function customSelect(input, event, list, idTarget, boxClass, optionClass, tabTitle, idField, labelField) {
	if (!input) {
		return;
	}
	var options = $.map(list || [], function (record) {
		var label = htmlText_(record[labelField]);
		return "<a" + (optionClass ? " class=\"" + optionClass + "\"" : "") + " data-id=\"" +
			htmlText_(record[idField]) + "\" data-name=\"" + label + "\">" + label + "</a>";
	}).join("");
	var panel = "<div class=\"_citys1\" id=\"select_" + htmlText_(input.id) + "\">" + options + "</div>";
	Iput.show({ id: input, event: event, content: pickerBox_(boxClass, [tabTitle], panel), soll: scrolledContainer_(input) });

	var box = $("#PoPy");
	box.on("click", "#cColse", function () {
		Iput.colse();
	});
	box.on("click", "._citys1 a", function () {
		box.find("._citys1 a").removeClass("AreaS");
		$(this).addClass("AreaS");
		if (idTarget) {
			$("#" + idTarget).val($(this).attr("data-id"));
		}
		$(input).val($(this).attr("data-name"));
		if (input.id === "containerType") {
			$(input).change();
		}
		Iput.colse();
	});
}

var terminalCities_ = [{ cityid: "755", cname: "深圳" }, { cityid: "20", cname: "广州" }];

function setTerminalCityQp(input, event) {
	customSelect(input, event, terminalCities_, input.id + "_id", "wd_260", "", "起运港区", "cityid", "cname");
}

function setCustomsTypeQp(input, event) {
	customSelect(input, event, customsTypeList, "customsType", "wd_280", "", "报关方式", "ctid", "ctname");
}

function setIsWeightNameQp(input, event) {
	customSelect(input, event, isWeightList, "isWeight", "wd_280", "", "是否过磅", "id", "name");
}

function setEstimateGrossWeightQp(input, event) {
	customSelect(input, event, estimateGrossWeightList, "", "wd_280", "wd_22", "预估货重", "wg", "wg");
}

function setCyReservationQp(input, event) {
	customSelect(input, event, cyReservationList, "cyReservation", "wd_280", "wd_134", "堆场预约", "id", "name");
}

function setShippingTailQp(input, event) {
	customSelect(input, event, shippingTailList, "shippingTail", "wd_280", "wd_60", "摆尾要求", "id", "name");
}

function setDoubleContainerQp(input, event) {
	customSelect(input, event, doubleContainerList, "doubleContainer", "wd_280", "wd_134", "双拼要求", "id", "name");
}

function setContainerTypeQp(input, event) {
	customSelect(input, event, containerTypeList, "", "wd_280", "wd_60", "柜型", "containerTypeId", "typeName");
}

function bindPicker_(id, picker) {
	$("#" + id).on("click", function (event) {
		picker(this, event);
	});
}

/* The usual-address form's field (myzjhuseaddresslist_pcdl) comes with the account centre's page
   part, which opens the same picker on it. */
startupStep(40, function () {
	var inputs = ["home_search_cargoaddress", "queryprice_search_cargoaddress"];
	var present = $.grep(inputs, function (id) {
		return document.getElementById(id) !== null;
	});
	if (present.length === 0) {
		return;
	}
	getProvinceListJsonp(null);
	getCityListJsonp("", null);
	getDistrictListJsonp("", null);
	getLocationListJsonp("", null);
	$.each(present, function (i, id) {
		bindPicker_(id, SelCity);
	});
});

startupStep(50, function () {
	bindPicker_("home_search_terminalCity_qp", setTerminalCityQp);
	bindPicker_("queryprice_search_terminalCity_qp", setTerminalCityQp);
});

startupStep(60, function () {
	var wizardOptions = [
		["customsTypeName", getCustomsTypeListJsonp, setCustomsTypeQp],
		["isWeightName", getIsWeightListJsonp, setIsWeightNameQp],
		["estimateGrossWeight", getEstimateGrossWeightListJsonp, setEstimateGrossWeightQp],
		["cyReservationName", getCyReservationListJsonp, setCyReservationQp],
		["shippingTailName", getShippingTailListJsonp, setShippingTailQp],
		["doubleContainerName", getDoubleContainerListJsonp, setDoubleContainerQp],
		["containerType", getContainerTypeListJsonp, setContainerTypeQp]
	];
	$.each(wizardOptions, function (i, option) {
		if (document.getElementById(option[0])) {
			option[1]();
			bindPicker_(option[0], option[2]);
		}
	});
});
