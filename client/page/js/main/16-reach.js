/* What the page could not load while the platform did not answer. A failed JSONP request gives
   no sign to the page (the script simply never calls back), so the catalogues, the address levels
   and the session check note themselves when sent and strike themselves off when answered; the
   host calls platformReached_ once the platform answers again, and each request still unanswered
   is sent once more, the latest of its kind. The user's panel and fields stay as they are, and
   nothing that changes data is repeated this way. */

var awaitedReplies_ = {};

/* Wraps the reply handler of a request worth sending again. Requests of the same kind (the route
   and, for an address level, its parent id) share one entry, so the latest one is kept. */
function awaitReply_(route, params, handle) {
	var level = regionRoutes_[route];
	var key = level ? route + ":" + params[level.key] : route;
	awaitedReplies_[key] = { route: route, params: params };
	return function (reply) {
		delete awaitedReplies_[key];
		handle(reply);
	};
}

/* A session check asked for the account centre is asked again only while the user is still
   there: its answer shows the account centre or the sign-in form. Elsewhere the page only needs
   to know the session, which the rate query's context asks without showing anything. */
function awaitedParams_(request) {
	if (request.route !== "usersession" || request.params.id !== "reriz" || $("#li_reriz_htm").hasClass("menu_selected")) {
		return request.params;
	}
	return { id: "queryprice" };
}

function platformReached_() {
	var awaited = awaitedReplies_;
	awaitedReplies_ = {};
	Object.keys(awaited).forEach(function (key) {
		ajax_(awaited[key].route, awaitedParams_(awaited[key]));
	});
}
