/* The evaluation of a finished order: stars, captions, tags and an anonymous remark. */

var evaluatePlaceholder_ = "其他想说的（将匿名延迟告知司机）";

function openEvaluate() {
	$("#queryprice_sheld_div").show();
	$("#reriz_evaluate_ul").show();
}

function closeEvaluate() {
	$("#reriz_evaluate_ul").hide();
	$("#queryprice_sheld_div").hide();
}

function setEvaluateWidth(radio) {
	var score = parseInt(radio.value, 10);
	$("#evalueate_score").val(score);
	$("#reriz_evaluate_ul .evaluate_captions span").hide();
	$("#co_span_" + score).show();
	var box = $("#reriz_evaluate_ul");
	if (score < 5) {
		box.find(".five_star .coment_abbr").removeClass("coment_yellow");
		box.find(".five_star").hide();
		box.find(".four_star").show();
	} else {
		box.find(".four_star .coment_abbr").removeClass("coment_yellow");
		box.find(".five_star").show();
		box.find(".four_star").hide();
	}
	$("#em_evaluate").css("width", score * 20 + "%");
}

function setEvaluateComent(tag) {
	$(tag).toggleClass("coment_yellow");
}

function cutEvaluateRemark_(area) {
	if (charLength(area.value) > 500) {
		area.value = cutChars(area.value, 500);
	}
}

function saveEvaluate(button) {
	var score = parseInt($("#evalueate_score").val(), 10) || 0;
	if (score < 1) {
		disMsg2("请评分", button, 1500);
		return;
	}
	var remark = $("#coment_remark").val() || "";
	if (remark.indexOf(evaluatePlaceholder_) >= 0) {
		remark = "";
	}
	if (charLength(remark) > 500) {
		disMsg2("评价长度不能超过 500", button, 1500);
		return;
	}
	var tags = $("#reriz_evaluate_ul .coment_yellow").map(function () {
		return this.id.replace(/^coment_abbr_/, "");
	}).get();
	var query = [queryParam_("actionType", "addSave")];
	$.each(["orderNo", "expectedPackingDate", "so", "truckNumber", "driverName"], function (i, field) {
		query.push(queryParam_("vo." + field, $("#detail_" + field).val()));
	});
	// The driver's phone names the driver evaluated beside the name.
	query.push(queryParam_("vo.driverPhone", $("#detail_driverPhone").val()));
	$.each(["driverQuality", "driverAttitude", "driverIntime", "serviceQuality", "serviceAttitude", "servicePerfect"],
		function (i, field) {
			query.push(queryParam_("vo." + field, score));
		});
	query.push(queryParam_("vo.remark", remark));
	query.push(queryParam_("vo.s1", tags.join(",")));
	ajax_("saveevaluate", { params: "?" + query.join("&") });
	closeEvaluate();
	$("#detail_evaluate").hide();
}

function setEvaluateMsg() {
	disMsg("已提交评价", $("#detail_orderNo"), 1500);
}
