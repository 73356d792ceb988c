/* The container number check of the port tools. */

function validContainer(button) {
	var field = document.getElementById("validContainerNo");
	if (!button || !field || field.value === "") {
		return;
	}
	var show = $("#validContainer_show");
	show.val(con.check(field) ? "正确" : "错误");
	// Every press clears the result 1500 ms after itself, also a later press's result.
	setTimeout(function () {
		show.val("");
	}, 1500);
}
