# SMTP submission, recipient batches and direct delivery.
