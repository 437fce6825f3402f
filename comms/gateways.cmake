# The e-mail gateways (they send through the mail component) and their start-up registration.
