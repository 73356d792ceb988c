/* Password encryption of the page: RSA with the platform server's public key. */
