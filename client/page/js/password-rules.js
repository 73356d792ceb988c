/* Password-strength rules of the page: the character classes and the two strength measures. */

var reg_pwd = {
	DIGITAL: /^[0-9]$/,
	LOWERCASE_LETTERS: /^[a-z]$/,
	UPPERCASE_LETTERS: /^[A-Z]$/,
	CHARACTER: /^[,`_\-\[\]。~!@#$%^+*&\\/?|:.<>{}()';="]$/,
	// Everything else, the space included, is refused in a password.
	OTHER_REEOR: /^[^0-9a-zA-Z,`_\-\[\]。~!@#$%^+*&\\/?|:.<>{}()';="]$/
};

function checkStrong(password, minLength) {
	if (password == null || password === "") {
		return 0;
	}
	password = String(password);
	if (password.length < minLength) {
		return 1;
	}
	var repeats = 0;
	var found = { DIGITAL: false, LOWERCASE_LETTERS: false, UPPERCASE_LETTERS: false, CHARACTER: false };
	for (var i = 0; i < password.length; i++) {
		var c = password.charAt(i);
		if (reg_pwd.OTHER_REEOR.test(c)) {
			return 1;
		}
		if (i > 0 && c === password.charAt(i - 1)) {
			repeats += 1;
		}
		for (var name in found) {
			if (reg_pwd[name].test(c)) {
				found[name] = true;
			}
		}
	}
	if (repeats === password.length - 1) {
		return 1;
	}
	var level = 1;
	for (var kind in found) {
		if (found[kind]) {
			level += 1;
		}
	}
	return level;
}

function checkPwdPower(password, repeat) {
	return checkStrong(password, 6) >= 2;
}

function checkPwdEq(password, repeat) {
	return password === repeat;
}

function checkPass(password) {
	if (password == null || String(password).length < 6) {
		return 0;
	}
	password = String(password);
	var count = 0;
	[/[a-z]/, /[0-9]/, /[A-Z]/, /[^A-Za-z0-9]/].forEach(function (kind) {
		if (kind.test(password)) {
			count += 1;
		}
	});
	return count;
}
