/* Talking to the platform server: the route table, the client state, the form token, analytics
   and the session check. Every request is JSONP on window.host; transport failures stay silent. */

var token_ = Math.random();
var isonline_ = 0;
var zjhloginid_ = null;
var zjhusername_ = null;
var zjhorgstatus_ = null;
var zjhregtype_ = null;
var zjhcompanyname_ = null;
var zjhroleids_ = null;
var zjhautologin_ = null;
var isShowNeedAuth = false;
/* The automatic sign-in runs once until a session check finds a live session again: a token
   sign-in whose following check still finds none would otherwise start the next one without end. */
var autoLoginTried_ = false;
/* Opening the account centre checks the session twice; while the automatic sign-in started by the
   first answer is under way (at most 20 s), the second answer waits for it instead of showing the
   sign-in form. */
var autoLoginRunningSince_ = 0;

function autoLoginRunning_() {
	return autoLoginRunningSince_ > 0 && Date.now() - autoLoginRunningSince_ < 20000;
}
var pageInfo = { pages: 0, total: 0, pageSize: 0, currentPageInit: 0, currentPage: 0 };
var ListType = 100;

var provinceList = [];
var cityList = [];
var districtList = [];
var locationList = [];
var allCityList = [];
var allDistrictList = [];
var allLocationList = [];
var cyReservationList = [];
var shippingTailList = [];
var isWeightList = [];
var customsTypeList = [];
var estimateGrossWeightList = [];
var doubleContainerList = [];
var containerTypeList = [];
var terminalList = [];

/* isSubmit guards every submitting form, and each flow frees it only in its reply handler. A JSONP
   request that never answers would keep every form of the page locked, so setting the guard arms
   a watchdog: if the same submission is still pending after submitReleaseMs_, the guard is freed.
   A reply that arrives later is handled as usual. */
var submitReleaseMs_ = 20000;
(function () {
	var pending = false;
	var serial = 0;
	Object.defineProperty(window, "isSubmit", {
		configurable: false,
		enumerable: true,
		get: function () {
			return pending;
		},
		set: function (value) {
			pending = !!value;
			serial += 1;
			if (!pending) {
				return;
			}
			var armed = serial;
			setTimeout(function () {
				if (pending && serial === armed) {
					pending = false;
				}
			}, submitReleaseMs_);
		}
	});
})();

/* One parameter as it is appended to a query: the name as it is, the value in UTF-8 percent form. */
function queryParam_(name, value) {
	return name + "=" + encodeURIComponent(value == null ? "" : String(value));
}

/* The $.ajax form: the path carries its own query; jQuery adds callback and the cache buster. */
function jsonp_(path, success) {
	$.ajax({
		url: window.host + path,
		type: "get",
		dataType: "jsonp",
		jsonp: "callback",
		success: success,
		error: r()
	});
}

function hasFunction_(name) {
	return typeof window[name] === "function";
}

/* Routes whose reply is only kept as a catalogue list. */
var catalogueRoutes_ = {
	cyreservation: "cyReservationList",
	shippingtail: "shippingTailList",
	isweight: "isWeightList",
	customstype: "customsTypeList",
	estimategrossweight: "estimateGrossWeightList",
	doublecontainer: "doubleContainerList",
	containertype: "containerTypeList"
};

/* List routes: the caller builds the whole query (it begins with "?") in params.params. */
var listRoutes_ = {
	myzjhorderlist: "/ordercenterlist/GetTailerList",
	myzjhaccountlist: "/ordercenterlist/GetTailerList",
	myzjhuseaddresslist: "/amd/getUsageAddressList",
	myzjhmyinvitelist: "/api/get.myinvite.user.list",
	myzjhwalletlist: "/api/get.wallet.list",
	myzjhworkmatelist: "/aperm/vendor/getUserList/hil",
	myzjhmemberpointlist: "/api/get.bonus.detail.list",
	usetool_content_ul_worldport: "/api/query.world.port"
};

/* The address catalogues: one level each, stored per parent or as the whole level. */
var regionRoutes_ = {
	city: { key: "provinceId", list: "cityList", all: "allCityList", consumer: "getCity_2" },
	district: { key: "cityId", list: "districtList", all: "allDistrictList", consumer: "getDistrict_2" },
	location: { key: "districtId", list: "locationList", all: "allLocationList", consumer: "getLocation_2" }
};

function listPath_(route) {
	return "/assitantapi/get." + route + ".list.jsonp";
}

function ajax_(route, params) {
	if (!route) {
		return;
	}
	params = params || {};
	var query = params.params == null ? "" : String(params.params);
	if (catalogueRoutes_.hasOwnProperty(route)) {
		jsonp_(listPath_(route), awaitReply_(route, params, function (reply) {
			if (reply) {
				window[catalogueRoutes_[route]] = reply;
			}
		}));
	} else if (regionRoutes_.hasOwnProperty(route)) {
		ajaxRegion_(route, regionRoutes_[route], params);
	} else if (listRoutes_.hasOwnProperty(route)) {
		jsonp_(listRoutes_[route] + query, function (reply) {
			if (reply && hasFunction_("getRerizList_")) {
				getRerizList_(route, reply);
			}
		});
	} else {
		ajaxOther_(route, params, query);
	}
}

function ajaxRegion_(route, level, params) {
	var parentId = params[level.key];
	jsonp_(listPath_(route) + "?" + queryParam_(level.key, parentId), awaitReply_(route, params, function (reply) {
		if (!reply || params.type != 1) {
			return;
		}
		var hasParent = parentId != null && parentId !== "";
		window[hasParent ? level.list : level.all] = reply;
		if (hasFunction_(level.consumer)) {
			window[level.consumer](params.obj, window[level.list], parentId);
		}
	}));
}

function ajaxOther_(route, params, query) {
	switch (route) {
		case "province":
			jsonp_(listPath_("province"), awaitReply_(route, params, function (reply) {
				if (reply && params.type == 1) {
					provinceList = reply;
				}
			}));
			break;
		case "orgwallet":
			jsonp_(listPath_("orgwallet"), function (reply) {
				if (reply && hasFunction_("getOrgWallet")) {
					getOrgWallet(reply);
				}
			});
			break;
		case "orderdetail":
			jsonp_("/api/get.consign.order.single" + query, function (reply) {
				if (reply && reply.returnCode == 1 && hasFunction_("setOrderDetail")) {
					setOrderDetail(reply.result, params.id);
				} else if (reply && hasFunction_("setOrderDetailFailed_")) {
					setOrderDetailFailed_(reply, params.id);
				}
			});
			break;
		case "saveevaluate":
			jsonp_("/amd/save.evaluate" + query, function (reply) {
				if (reply && reply.returnCode == 1 && hasFunction_("setEvaluateMsg")) {
					setEvaluateMsg("saveevaluate", reply.result);
				}
			});
			break;
		case "allterminal":
			jsonp_("/api/get.all.terminal", awaitReply_(route, params, function (reply) {
				if (reply) {
					terminalList = reply;
				}
			}));
			break;
		case "usersession":
			jsonp_("/api/get.user.session", awaitReply_(route, params, function (reply) {
				setUserSession(reply, params.id);
			}));
			break;
		default:
			break;
	}
}

function getToken() {
	token_ = Math.random();
	return token_;
}

function baidutj(category, action, label, value) {
	var frame = document.getElementById("tongji_ifr");
	if (!category || !action || !frame) {
		return;
	}
	var event = { category: category, action: action, opt_label: label, opt_value: value };
	frame.src = window.host + "/zs1/zs_tj.htm?" + queryParam_("token", token_) + "&" +
		queryParam_("obj", JSON.stringify(event));
}

function setPageInfo(pages, total, pageSize, currentPageInit, currentPage) {
	var values = { pages: pages, total: total, pageSize: pageSize, currentPageInit: currentPageInit, currentPage: currentPage };
	Object.keys(values).forEach(function (field) {
		if (values[field] != null) {
			pageInfo[field] = values[field];
		}
	});
}

/* The host answers inside the call through getLoginId and getZjhautologin (the session script). */
function getZjhloginid() {
	if (zjhloginid_ != null || !window.external || typeof window.external.testfun !== "function") {
		return;
	}
	try {
		window.external.testfun("", "getLoginId");
		window.external.testfun("", "getZjhautologin");
	} catch (e) {
		// Without a working host nothing is remembered; the session check runs all the same.
	}
}

function getIsOnline(context) {
	getZjhloginid();
	ajax_("usersession", { id: context });
}

/* Display names are cut to five characters so that they fit the account centre's header. */
function shortUserName_(name) {
	if (name == null) {
		return name;
	}
	name = String(name);
	return charLength(name) > 5 ? cutChars(name, 5) + "..." : name;
}

function setUserSession(reply, context) {
	if (!reply || !context) {
		return;
	}
	if (reply.returnCode == 1) {
		var user = reply.result || {};
		isonline_ = 1;
		zjhloginid_ = user.loginid;
		zjhusername_ = shortUserName_(user.name);
		zjhorgstatus_ = user.orgStatus;
		zjhregtype_ = user.regType;
		zjhcompanyname_ = user.companyName;
		zjhroleids_ = user.roleids;
		autoLoginTried_ = false;
		if (context === "reriz") {
			showSignedInAccount_();
		}
		return;
	}
	isonline_ = 0;
	if (autoLoginRunning_()) {
		return;
	}
	if (!checkNull(zjhloginid_) && zjhautologin_ == 1 && !autoLoginTried_ && hasFunction_("autoLogin_")) {
		autoLoginTried_ = true;
		autoLoginRunningSince_ = Date.now();
		autoLogin_(context);
	} else if (context === "reriz" && hasFunction_("toLoginUnlessAsked_")) {
		toLoginUnlessAsked_();
	}
}

/* The account centre shows once its page part is in: a session reply may come before it. */
function showSignedInAccount_() {
	needPart("account", function () {
		if (hasFunction_("getRerizFront")) {
			getRerizFront();
		}
		if (hasFunction_("getRoleList")) {
			getRoleList();
		}
		var front = document.getElementById("front");
		if (front && $(front).css("display") !== "none" && hasFunction_("getTerminalAndMonthData")) {
			getTerminalAndMonthData();
		}
		if (hasFunction_("toDrayko")) {
			toDrayko();
		}
	});
}

startupStep(20, getToken);
