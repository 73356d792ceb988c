/* The welcome page's order statistics: the company's orders per port area as counts and a pie,
   and the monthly order numbers as an area chart. */

var statisticsAreas_ = [
	{ field: "shekou", name: "蛇口", color: "#f7a35c" },
	{ field: "yict", name: "盐田", color: "#90ed7d", sliced: true, selected: true },
	{ field: "huangpu", name: "黄埔", color: "#434348" },
	{ field: "nansha", name: "南沙", color: "#7cb5ec" }
];

function getTerminalAndMonthData() {
	if (isonline_ != 1 || zjhregtype_ != "1001") {
		clearStatistics_();
		return;
	}
	jsonp_("/api/get.terminal.month.data?i=0", function (reply) {
		showTerminalAndMonthData_(reply);
	});
}

/* The block as a user without statistics sees it: counts of 0 and no charts, even when another
   user signed in on this page before. */
function clearStatistics_() {
	statisticsAreas_.forEach(function (area) {
		$("#" + area.field).text(0);
	});
	if (window.Highcharts) {
		Highcharts.charts.forEach(function (chart) {
			if (chart && (chart.renderTo.id === "qt-pie" || chart.renderTo.id === "qt-area")) {
				chart.destroy();
			}
		});
	}
	$("#qt-pie, #qt-area").empty();
}

/* Without data: no orders, and six empty months ending with the current one. */
function defaultStatistics_() {
	var today = new Date();
	var month = today.getMonth() - 5;
	return {
		terminal: { total: 0, shekou: 0, yict: 0, huangpu: 0, nansha: 0 },
		monthdata: [0, 0, 0, 0, 0, 0],
		startYear: today.getFullYear() + Math.floor(month / 12),
		startMonthIndex: ((month % 12) + 12) % 12
	};
}

function showTerminalAndMonthData_(reply) {
	var data = defaultStatistics_();
	if (reply && reply.returnCode == 1 && reply.result) {
		var result = reply.result;
		data = {
			terminal: result.terminal || data.terminal,
			monthdata: result.monthdata || data.monthdata,
			startYear: result.startYear,
			startMonthIndex: result.startMonth - 1
		};
	}
	var terminal = data.terminal;
	statisticsAreas_.forEach(function (area) {
		$("#" + area.field).text(terminal[area.field] == null ? 0 : terminal[area.field]);
	});
	needPart("charts", function () {
		drawTerminalPie_(terminal);
		drawMonthArea_(data);
	});
}

function drawTerminalPie_(terminal) {
	Highcharts.chart("qt-pie", {
		chart: { type: "pie", plotBackgroundColor: null, plotBorderWidth: null, plotShadow: false },
		title: { text: "" },
		plotOptions: {
			pie: { allowPointSelect: true, cursor: "pointer", dataLabels: { enabled: false }, showInLegend: true }
		},
		series: [{
			name: "比例",
			colorByPoint: true,
			data: statisticsAreas_.map(function (area) {
				var point = { name: area.name, color: area.color, y: terminal[area.field] / terminal.total };
				if (area.sliced) {
					point.sliced = true;
					point.selected = true;
				}
				return point;
			})
		}]
	});
}

function drawMonthArea_(data) {
	Highcharts.chart("qt-area", {
		chart: { type: "area" },
		title: { text: "历史订单数量统计表" },
		xAxis: { title: { text: "月份" }, type: "datetime", dateTimeLabelFormats: { month: "%y年%m月" } },
		yAxis: { min: 1, title: { text: "订单数" } },
		tooltip: { split: true, valueSuffix: " 单" },
		plotOptions: {
			area: { stacking: "normal", lineColor: "#666666", lineWidth: 1, marker: { lineWidth: 1, lineColor: "#666666" } }
		},
		series: [{
			name: "月订单",
			data: data.monthdata,
			pointStart: Date.UTC(data.startYear, data.startMonthIndex, 1),
			pointIntervalUnit: "month"
		}]
	});
}
