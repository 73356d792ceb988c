/* The share widget as the demo platform serves it: the four buttons the page's shareConfig.sm
   names, drawn into #share_buttons (or the document it runs in). Each says what it would share;
   none opens anything outside. */
(function () {
	var names = { ccqq: "QQ好友", weixin: "微信", qzone: "QQ空间", tsina: "新浪微博" };
	var config = window.shareConfig || {};
	var wanted = String(config.sm || "ccqq,weixin,qzone,tsina").split(",").slice(0, config.siteNum || 4);
	var box = document.getElementById("share_buttons") || document.body;
	if (!box) {
		return;
	}
	wanted.forEach(function (site) {
		if (!names.hasOwnProperty(site)) {
			return;
		}
		var button = document.createElement("a");
		button.className = "share_button share_" + site;
		button.setAttribute("data-share", site);
		button.title = "分享到" + names[site];
		button.textContent = names[site];
		button.style.cssText = "display:inline-block;margin-right:8px;padding:4px 10px;border:1px solid #c9d6e3;" +
			"border-radius:3px;color:#1f5fa8;cursor:pointer;font-size:12px;";
		button.onclick = function () {
			button.textContent = names[site] + "（演示）";
			return false;
		};
		box.appendChild(button);
	});
})();
