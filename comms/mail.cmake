# The mail component, desktop and file methods and the e-mail forms.
