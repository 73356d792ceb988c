/* Password-strength rules of the page. */
