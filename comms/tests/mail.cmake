# Tests of the mail component and the e-mail forms.
