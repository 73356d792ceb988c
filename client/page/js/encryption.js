/* Password encryption of the page: textbook RSA with the platform server's public key. The server
   decrypts this exact layout, so the block size, byte order, zero filling and hex width are a wire
   format: the percent-encoded password is reversed, cut into blocks of chunkSize bytes, each read
   as a little-endian number and written as 4 hex digits per 16-bit digit, blocks joined by a space. */

var RSAUtil = (function () {
	// Characters that are not hex digits count as 0, as the key strings have always been read.
	function parseHex(text) {
		var value = 0n;
		var digits = String(text == null ? "" : text);
		for (var i = 0; i < digits.length; i++) {
			var digit = parseInt(digits.charAt(i), 16);
			value = value * 16n + BigInt(isNaN(digit) ? 0 : digit);
		}
		return value;
	}

	function powMod(base, exponent, modulus) {
		var result = 1n % modulus;
		base %= modulus;
		while (exponent > 0n) {
			if (exponent & 1n) {
				result = (result * base) % modulus;
			}
			exponent >>= 1n;
			base = (base * base) % modulus;
		}
		return result;
	}

	// Two bytes per index of the modulus' highest non-zero 16-bit digit: 126 for 1024 bits.
	function chunkSizeOf(modulus) {
		var highest = -1;
		for (var rest = modulus; rest > 0n; rest >>= 16n) {
			highest += 1;
		}
		return 2 * highest;
	}

	function blockHex(value) {
		var hex = value.toString(16);
		while (hex.length % 4 !== 0) {
			hex = "0" + hex;
		}
		return hex;
	}

	function encrypt(modulus, publicExponent, content) {
		var m = parseHex(modulus);
		var e = parseHex(publicExponent);
		var chunkSize = chunkSizeOf(m);
		if (chunkSize <= 0 || content == null) {
			return "";
		}
		var reversed = encodeURIComponent(String(content)).split("").reverse().join("");
		var bytes = [];
		for (var i = 0; i < reversed.length; i++) {
			bytes.push(reversed.charCodeAt(i));
		}
		while (bytes.length % chunkSize !== 0) {
			bytes.push(0);
		}
		var blocks = [];
		for (var start = 0; start < bytes.length; start += chunkSize) {
			var block = 0n;
			for (var k = start + chunkSize - 1; k >= start; k--) {
				block = (block << 8n) | BigInt(bytes[k]);
			}
			blocks.push(blockHex(powMod(block, e, m)));
		}
		return blocks.join(" ");
	}

	// The key reply may come as an object or as a JSON text; anything else yields "".
	function encryptWithKeyReply(reply, content) {
		var key = reply;
		if (typeof key === "string") {
			try {
				key = JSON.parse(key);
			} catch (err) {
				return "";
			}
		}
		if (!key || typeof key !== "object" || key.rsaModulus == null || key.rsaPublicExponent == null) {
			return "";
		}
		return encrypt(key.rsaModulus, key.rsaPublicExponent, content);
	}

	return { encrypt: encrypt, encryptWithKeyReply: encryptWithKeyReply };
})();
