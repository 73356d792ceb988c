/* Utilities and validators of the page: field checks, rounding, template filling, the Base64
   coding of the remembered login id and the packing-time warning. Plain globals, no state. */

if (!String.prototype.trim) {
	String.prototype.trim = function () {
		return this.replace(/^\s+|\s+$/g, "");
	};
}

function checkNull(value) {
	return value == null || String(value).trim() === "";
}

/* Texts are counted and cut by characters, never by UTF-16 units: a name or remark holding an
   emoji (two units) must not lose half of it at the cut. */
function charLength(text) {
	return Array.from(String(text)).length;
}

function cutChars(text, count) {
	return Array.from(String(text)).slice(0, count).join("");
}

function checkMobile(text) {
	return /^1[34587]\d{9}$/.test(text);
}

function checkEmail(text) {
	if (text == null || text === "") {
		return false;
	}
	return /^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,6}$/.test(text);
}

/* Money amounts to two decimals, halves rounded up. Only a value that starts with a number is
   rounded; the whole value must then be numeric, or the result is NaN. */
function toDecimal(value) {
	if (isNaN(parseFloat(value))) {
		return undefined;
	}
	return Math.round(value * 100) / 100;
}

/* Fills the __field__ placeholders of a row template from one record. */
String.prototype.ReplaceNew = function (record) {
	return this.replace(/__\w+__/g, function (placeholder) {
		var value = record == null ? undefined : record[placeholder.replace(/__/g, "")];
		return value === undefined ? "" : String(value);
	});
};

/* Base64 of the UTF-8 bytes of a text: one to three bytes per UTF-16 unit. */
var Base6 = {
	alphabet_: "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=",

	utf8Bytes_: function (text) {
		var bytes = [];
		text = String(text).replace(/\r\n/g, "\n");
		for (var i = 0; i < text.length; i++) {
			var c = text.charCodeAt(i);
			if (c < 0x80) {
				bytes.push(c);
			} else if (c < 0x800) {
				bytes.push(0xc0 | (c >> 6), 0x80 | (c & 0x3f));
			} else {
				bytes.push(0xe0 | (c >> 12), 0x80 | ((c >> 6) & 0x3f), 0x80 | (c & 0x3f));
			}
		}
		return bytes;
	},

	encode: function (text) {
		var bytes = Base6.utf8Bytes_(text);
		var letters = Base6.alphabet_;
		var out = "";
		for (var i = 0; i < bytes.length; i += 3) {
			var b1 = bytes[i];
			var b2 = i + 1 < bytes.length ? bytes[i + 1] : NaN;
			var b3 = i + 2 < bytes.length ? bytes[i + 2] : NaN;
			out += letters.charAt(b1 >> 2);
			out += letters.charAt(((b1 & 3) << 4) | (isNaN(b2) ? 0 : b2 >> 4));
			out += isNaN(b2) ? "=" : letters.charAt(((b2 & 15) << 2) | (isNaN(b3) ? 0 : b3 >> 6));
			out += isNaN(b3) ? "=" : letters.charAt(b3 & 63);
		}
		return out;
	},

	decode: function (text) {
		var letters = Base6.alphabet_;
		var clean = String(text == null ? "" : text).replace(/[^A-Za-z0-9+/=]/g, "");
		var bytes = [];
		for (var i = 0; i < clean.length; i += 4) {
			var group = clean.substr(i, 4);
			var values = [];
			for (var k = 0; k < group.length && group.charAt(k) !== "="; k++) {
				values.push(letters.indexOf(group.charAt(k)));
			}
			if (values.length >= 2) {
				bytes.push(((values[0] << 2) | (values[1] >> 4)) & 0xff);
			}
			if (values.length >= 3) {
				bytes.push(((values[1] << 4) | (values[2] >> 2)) & 0xff);
			}
			if (values.length >= 4) {
				bytes.push(((values[2] << 6) | values[3]) & 0xff);
			}
		}
		var out = "";
		for (var j = 0; j < bytes.length;) {
			var b = bytes[j];
			if (b < 0x80) {
				out += String.fromCharCode(b);
				j += 1;
			} else if (b >= 0xc0 && b <= 0xdf) {
				out += String.fromCharCode(((b & 0x1f) << 6) | (bytes[j + 1] & 0x3f));
				j += 2;
			} else {
				out += String.fromCharCode(((b & 0x0f) << 12) | ((bytes[j + 1] & 0x3f) << 6) | (bytes[j + 2] & 0x3f));
				j += 3;
			}
		}
		return out;
	}
};

/* Transport cannot be promised for a packing time under 15 hours ahead, nor, once the evening
   planning has closed (from 18:00), for one before 14:00 of the next day. */
function checkPackDate(field) {
	var text = field == null ? "" : (field.jquery ? field.val() : field.value);
	if (!text) {
		return;
	}
	var packing = new Date((text + ":00").replace(/-/g, "/"));
	if (isNaN(packing.getTime())) {
		return;
	}
	var now = new Date();
	var limit = new Date(now.getTime() + 24 * 3600 * 1000);
	limit.setHours(14);
	var leadHours = (packing.getTime() - now.getTime()) / 3600000;
	if (leadHours < 15 || (now.getHours() > 17 && packing.getTime() < limit.getTime())) {
		if (typeof disMsg === "function") {
			disMsg("您的预约时间过短,请致电您的专属客服,确保运力安排,谢谢!", field, 2000);
		}
	}
}

/* Container numbers (ISO 6346): four letters, six serial digits and a check digit over the first
   ten positions, each weighted by 2 to the power of its place; the letter values skip multiples of
   11. A remainder of 10 is written as the check digit 0. */
var con = {
	letters_: "A10B12C13D14E15F16G17H18I19J20K21L23M24N25O26P27Q28R29S30T31U32V34W35X36Y37Z38",

	letterToNumber: function (letter) {
		var at = /^[A-Z]$/.test(letter) ? con.letters_.indexOf(letter) : -1;
		return at < 0 ? 0 : parseInt(con.letters_.substr(at + 1, 2), 10);
	},

	check: function (field) {
		var value = String(field.value == null ? "" : field.value).toUpperCase();
		field.value = value;
		if (value.length !== 11 || !/^[0-9]{7}$/.test(value.substr(4))) {
			return false;
		}
		var sum = 0;
		for (var i = 0; i < 10; i++) {
			var digit = i < 4 ? con.letterToNumber(value.charAt(i)) : parseInt(value.charAt(i), 10);
			if (digit === 0 && i < 4) {
				return false;
			}
			sum += digit * Math.pow(2, i);
		}
		return sum % 11 % 10 === parseInt(value.charAt(10), 10);
	}
};
