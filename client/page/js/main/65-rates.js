/* The rate query: one price row per terminal of the chosen port area that serves the picked
   township, and the port surcharges panel opened from every row. */

function queryPriceQp(button) {
	var portAreaId = $("#queryprice_search_terminalCity_qp_id").val();
	var locationId = $("#queryprice_locationId").val();
	if (!portAreaId) {
		disMsg("请选择起运港区", button);
		return;
	}
	if (!locationId) {
		disMsg("请选择完整装货地址", button);
		return;
	}
	var query = "?id=0&" + queryParam_("terminalCityId", portAreaId) + "&" + queryParam_("locationId", locationId) + "&from=10";
	jsonp_("/assitantapi/getpricelist" + query, function (reply) {
		if (!reply) {
			return;
		}
		getPriceList(reply, portAreaId, locationId);
		// The booking step reads the sign-in state this leaves behind.
		getIsOnline("queryprice");
	});
}

/* Server fields go into markup: escaped, with null and missing kept apart for the template fill. */
function escapedRecord_(row) {
	var record = {};
	for (var field in row) {
		if (Object.prototype.hasOwnProperty.call(row, field)) {
			record[field] = row[field] === null ? null : htmlText_(row[field]);
		}
	}
	return record;
}

function getPriceList(reply, portAreaId, locationId) {
	if (!portAreaId || !locationId) {
		return;
	}
	var list = $(".queryprice_content_ul li.content_li");
	list.children("ul.td__ul").remove();
	if (!$.isArray(reply)) {
		return;
	}
	var address = $("#queryprice_search_cargoaddress").val();
	var portArea = $("#queryprice_search_terminalCity_qp").val();
	// The template's indentation would put a text node between every two cells of every row.
	var template = $("#querpricelist_t_1").html().replace(/>\s+</g, "><");
	var terminals = document.getElementById("terminalId");
	var rows = $.map(reply, function (row, index) {
		// The index is filled first and literally, so "terminalId___index__" reads as the index.
		var record = escapedRecord_(row || {});
		record.search_cargoaddress = htmlText_(address);
		record.search_terminalCity_qp = htmlText_(portArea);
		if (terminals && row) {
			terminals.add(new Option(row.terminalName, row.terminalId));
		}
		return template.split("__index__").join(String(index)).ReplaceNew(record);
	});
	var header = list.children("ul.th__ul").get(0);
	if (header) {
		header.insertAdjacentHTML("afterend", rows.join(""));
	}
}

function showgzf(button) {
	if (!button) {
		return;
	}
	$("#queryprice_sheld_div").show();
	$("#queryprice_gangzafei").show();
}

function closegzf() {
	$("#queryprice_gangzafei").hide();
	$("#queryprice_sheld_div").hide();
}

function openRateChat(index) {
	window.open("@CHAT_URL@", "qqkefu" + index,
		"height=0px,width=0px,top=100px,left=100px,toolbar=no,menubar=no,scrollbars=no,resizable=no,location=no,status=no");
}

function showGzfTab_(index) {
	var tabs = $(".queryprice_gangzafei .gzf_tab_div");
	tabs.removeClass("current").eq(index).addClass("current");
	$(".gzf_content_div").html($("#content_" + index).html());
}

startupStep(30, function () {
	$(".queryprice_gangzafei .gzf_tab_div a").each(function (index) {
		$(this).on("click", function () {
			showGzfTab_(index);
		});
	});
	showGzfTab_(0);
});
