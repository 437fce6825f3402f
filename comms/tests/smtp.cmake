# Tests of SMTP submission and direct delivery.
