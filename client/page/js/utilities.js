/* Utilities and validators of the page: template filling, field checks, container-number check. */
